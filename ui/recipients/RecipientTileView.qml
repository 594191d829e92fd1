import QtQuick
import Merrowin

// One recipient tile: the avatar or initial on a disc ringed in the purpose
// colour, the name over the contact line, and the group letter above the
// first tile of a letter group. Half opaque when dimmed; a click reports the
// name the tile holds at that moment.
Item {
    id: tile
    objectName: "RecipientTileView"
    required property var row
    required property real tile_width
    required property bool selected
    signal clicked(string name)

    readonly property bool hovered: touch.containsMouse
    readonly property bool unassigned: row.is_unassigned

    width: tile_width
    height: 52
    opacity: row.dimmed ? 0.5 : 1.0

    Rectangle {
        objectName: "RecipientTileFrame"
        width: tile.width
        height: 52
        radius: 6
        color: Theme.transparent

        Loader {
            x: 4
            y: -30
            id: subtitle
            active: tile.row.section_letter !== ""
            sourceComponent: Text {
                objectName: "RecipientTileSubtitle"
                text: tile.row.section_letter
                height: 18
                color: Theme.text_secondary
                font.pixelSize: 11
                font.weight: 700
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Rectangle {
            objectName: "RecipientTileCard"
            width: tile.width
            height: 52
            radius: 6
            color: tile.selected ? Theme.secondary_fill : (tile.hovered ? Theme.raised : Theme.surface)
            border.width: tile.selected || tile.hovered ? 1 : 0
            border.color: Theme.accent
            // Dimmed, the card fades as one picture rather than part by part.
            layer.enabled: tile.row.dimmed

            Rectangle {
                objectName: "RecipientTileAvatarHalo"
                x: 6
                y: 4
                width: 44
                height: 44
                radius: 22
                color: tile.unassigned ? Theme.window_bg : tile.row.purpose_color

                Rectangle {
                    objectName: "RecipientTileAvatarDisc"
                    x: 2
                    y: 2
                    width: 40
                    height: 40
                    radius: 20
                    color: tile.unassigned ? Theme.unassigned_fill : Theme.accent_fill

                    // The picture comes cut to its circle by the image
                    // provider; the clip keeps the initial inside the disc.
                    Item {
                        objectName: "RecipientTileAvatarClip"
                        width: 40
                        height: 40
                        clip: true

                        Loader {
                            id: avatarImage
                            active: tile.row.has_avatar
                            sourceComponent: Image {
                                objectName: "RecipientTileAvatarImage"
                                source: tile.row.avatar + "/round"
                                width: 40
                                height: 40
                                asynchronous: true
                                fillMode: Image.PreserveAspectCrop
                                Accessible.role: Accessible.Graphic
                            }
                        }
                        Loader {
                            id: avatarInitial
                            active: !tile.row.has_avatar
                            sourceComponent: Text {
                                objectName: "RecipientTileInitial"
                                text: tile.row.initial
                                color: tile.unassigned ? Theme.warning : Theme.link
                                x: (40 - width) / 2
                                y: (40 - height) / 2
                                font.pixelSize: 13
                                font.weight: 700
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "RecipientTileName"
                x: 56
                y: 8
                width: tile.width - 62
                text: tile.row.name
                color: tile.unassigned ? Theme.warning : Theme.text_primary
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Loader {
                x: 56
                y: 28
                id: detailLine
                width: tile.width - 62
                active: tile.row.detail !== ""
                sourceComponent: Text {
                    objectName: "RecipientTileDetail"
                    text: tile.row.detail
                    color: Theme.text_muted
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            MouseArea {
                id: touch
                objectName: "RecipientTileTouch"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.clicked(tile.row.name)
            }
        }
    }
}
