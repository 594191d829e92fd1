import QtQuick
import Merrowin

// One tile of the product grid: the picture (or a placeholder), the name and
// the recipient count on a rounded card that lights up under the pointer.
// The grid places the tile; a click anywhere on it reports the row's name.
Item {
    id: tile
    objectName: "ProductTileView"
    required property int index
    required property bool dimmed
    required property bool has_image
    required property string image
    required property string image_hint
    required property string name
    required property int recipient_count
    readonly property bool hovered: touch.containsMouse
    signal clicked(string name)

    height: 80
    opacity: dimmed ? 0.5 : 1.0
    // Faded as one picture, so the body does not show through the picture.
    layer.enabled: dimmed

    Rectangle {
        objectName: "product-tile-body"
        anchors.fill: parent
        radius: 6
        color: tile.hovered ? Theme.raised : Theme.surface
        border.width: tile.hovered ? 1 : 0
        border.color: Theme.accent

        Loader {
            x: 8; y: 8
            active: tile.has_image
            // The provider fits the picture into the square and rounds its
            // corners, as a plain rectangular clip cannot.
            sourceComponent: Image {
                objectName: "ProductTileImage"
                source: tile.image !== "" ? tile.image + "/fitted/48/4" : ""
                width: 48
                height: 48
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                Accessible.role: Accessible.Graphic
            }
        }
        Loader {
            x: 8; y: 8
            active: !tile.has_image && tile.image_hint !== ""
            sourceComponent: Rectangle {
                objectName: "ProductTileIcon"
                width: 48
                height: 48
                radius: 4
                color: Theme.hover
            }
        }
        Loader {
            x: 8; y: 8
            active: !tile.has_image && tile.image_hint === ""
            sourceComponent: Rectangle {
                objectName: "ProductTileHint"
                width: 48
                height: 48
                radius: 4
                color: Theme.hover

                Text {
                    objectName: "product-tile-hint-mark"
                    anchors.centerIn: parent
                    text: "?"
                    font.pixelSize: 12
                    color: Theme.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        FontMetrics {
            id: nameMetrics
            font: nameText.font
        }
        Column {
            objectName: "product-tile-texts"
            x: 64
            y: 8
            width: tile.width - 72
            height: 64
            spacing: 2

            Text {
                id: nameText
                objectName: "product-tile-name"
                width: parent.width
                // As many whole lines as the column leaves above the count
                // line; the last one ends in an ellipsis when the name runs on.
                maximumLineCount: Math.max(1, Math.floor((parent.height - parent.spacing - countText.height) / nameMetrics.lineSpacing))
                text: tile.name
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.text_primary
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: countText
                objectName: "product-tile-count"
                width: parent.width
                text: tile.recipient_count === 1 ? "1 recipient" : tile.recipient_count + " recipients"
                font.pixelSize: 11
                color: Theme.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    MouseArea {
        id: touch
        objectName: "product-tile-touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked(tile.name)
    }
}
