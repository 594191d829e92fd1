import QtQuick
import Merrowin.Window
import Merrowin

// The top of the recipient sidebar: the avatar circle in the Purpose colour
// (the picture, or the initial when there is none) and, beside it, the name
// over the Purpose pill. A one-line name and the pill are centred against the
// circle; a name that wraps onto more lines makes the header taller, with the
// circle staying at the top.
Item {
    id: header
    objectName: "sidebar-header"
    required property RecipientSidebarBase sidebar
    readonly property alias pill: pill
    signal pill_clicked()

    readonly property real column_height: nameText.implicitHeight + 8 + 24
    height: Math.max(64, column_height)

    Rectangle {
        objectName: "sidebar-avatar-circle"
        width: 64
        height: 64
        radius: 32
        color: header.sidebar.purpose_color

        // The picture comes cut to its circle by the image provider; the
        // clip keeps the initial inside the circle.
        Item {
            objectName: "sidebar-avatar-clip"
            width: 64
            height: 64
            clip: true

            Loader {
                active: header.sidebar.has_avatar
                sourceComponent: Image {
                    objectName: "SidebarAvatarImage"
                    // A flag set without a picture shows only the circle.
                    source: header.sidebar.avatar !== "" ? header.sidebar.avatar + "/round" : ""
                    width: 64
                    height: 64
                    fillMode: Image.PreserveAspectCrop
                    Accessible.role: Accessible.Graphic
                }
            }
            Loader {
                active: !header.sidebar.has_avatar
                sourceComponent: SidebarText {
                    objectName: "SidebarAvatarInitial"
                    text: header.sidebar.initial
                    // The Purpose colour varies with the data: the letter
                    // takes whichever of these reads on it.
                    color: StylePalette.legible_text_color(header.sidebar.purpose_color, Theme.link,
                                                           Theme.text_on_accent, Theme.surface)
                    x: (64 - width) / 2
                    y: (64 - height) / 2
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Item {
        objectName: "sidebar-name-column"
        x: 74
        width: header.width - 74
        height: header.height

        SidebarText {
            id: nameText
            objectName: "sidebar-name"
            y: (header.height - header.column_height) / 2
            width: parent.width
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.text_primary
            wrapMode: Text.WordWrap
            text: header.sidebar.name
        }
        Rectangle {
            id: pill
            objectName: "sidebar-purpose-pill"
            visible: header.sidebar.has_recipient
            y: nameText.y + nameText.height + 8
            width: pillLabel.implicitWidth + 20
            height: 24
            radius: 12
            color: Theme.transparent
            border.width: 2
            border.color: header.sidebar.purpose_color

            SidebarText {
                id: pillLabel
                objectName: "sidebar-purpose-label"
                width: pill.width
                height: 24
                font.pixelSize: 11
                font.weight: Font.Bold
                color: header.sidebar.purpose_color
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: header.sidebar.purpose !== "" ? header.sidebar.purpose : "Purpose"
            }
            MouseArea {
                objectName: "sidebar-purpose-pill-area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: header.pill_clicked()
            }
        }
    }
}
