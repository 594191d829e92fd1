import QtQuick
import Merrowin

// The top row of a card: the round avatar (picture or initial, framed in the
// purpose colour) and the name column (the recipient's or the unassigned
// customer's name over the contact line), centred against the avatar.
Item {
    id: recipientRow
    objectName: "recipient-row"
    required property CardTileBase tile
    // Where, in the row, the buttons at the card's top right begin: the name
    // line, level with them, ends with its ellipsis before they do.
    property real buttons_x: width
    readonly property bool avatar_hovered: avatarHoverArea.containsMouse

    height: Math.max(44, nameLines.implicitHeight)

    Rectangle {
        objectName: "avatar-circle"
        width: 44
        height: 44
        radius: 22
        color: recipientRow.tile.is_unassigned ? Theme.window_bg : (recipientRow.tile.row?.purpose_color ?? Theme.transparent)

        MouseArea {
            id: avatarHoverArea
            objectName: "avatar-hover-area"
            width: 44
            height: 44
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
        Rectangle {
            objectName: "avatar-disc"
            x: 2
            y: 2
            width: 40
            height: 40
            radius: 20
            color: recipientRow.tile.is_unassigned ? Theme.unassigned_fill : Theme.accent_fill

            // The picture comes already cut to its circle by the image
            // provider, and the one-letter initial sits well inside the disc,
            // so neither needs a clip. One loader shows whichever of the two
            // the row has.
            Loader {
                sourceComponent: recipientRow.tile.has_avatar ? avatarImage : avatarInitial
            }
        }
    }
    Component {
        id: avatarImage
        Image {
            objectName: "CardAvatarImage"
            width: 40
            height: 40
            // Decoded at the disc's size, not the picture's.
            sourceSize.width: 40
            sourceSize.height: 40
            fillMode: Image.PreserveAspectCrop
            source: recipientRow.tile.avatar + "/round"
            Accessible.role: Accessible.Graphic
        }
    }
    Component {
        id: avatarInitial
        Text {
            objectName: "CardAvatarInitial"
            x: (40 - width) / 2
            y: (40 - height) / 2
            font.pixelSize: 13
            font.weight: 700
            color: recipientRow.tile.is_unassigned ? Theme.warning : Theme.link
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: recipientRow.tile.recipient_initial
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        objectName: "name-column"
        x: 50
        width: recipientRow.width - 50
        height: recipientRow.height

        // An absent line has no height, so the column skips it and its gap.
        Column {
            id: nameLines
            y: (parent.height - implicitHeight) / 2
            width: parent.width
            spacing: 1

            // Every card has exactly one name line: the recipient's, or the
            // unassigned customer's in italic orange. One text serves both and
            // takes the name of the one it shows.
            NameLine {
                objectName: recipientRow.tile.is_unassigned ? "UnassignedCustomerName" : "CardRecipientName"
                width: Math.min(parent.width, recipientRow.buttons_x - 4 - 50)
                font.pixelSize: 15
                font.italic: recipientRow.tile.is_unassigned
                color: recipientRow.tile.is_unassigned ? Theme.warning : Theme.text_primary
                text: recipientRow.tile.is_unassigned ? recipientRow.tile.unassigned_customer_name
                                                      : recipientRow.tile.recipient_name
            }
            Loader {
                visible: active
                width: parent.width
                active: recipientRow.tile.contact_line !== ""
                sourceComponent: NameLine {
                    objectName: "CardContactLine"
                    font.pixelSize: 12
                    color: Theme.text_muted
                    text: recipientRow.tile.contact_line
                }
            }
        }
    }

    component NameLine: Text {
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
