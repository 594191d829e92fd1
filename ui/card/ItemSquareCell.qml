import QtQuick
import Merrowin.Window
import Merrowin

// One item square of a card: the 52 px box with the product's picture or the
// item's initials on a palette colour, the serial or product name under it,
// the one-line tooltip while hovered, and the click that reports the item.
Item {
    id: cell
    objectName: "ItemSquareCell"
    required property var modelData
    required property int index
    required property int card_index
    // The card's key, passed with each click so that the click acts on that
    // card wherever it has moved.
    required property string card_key
    required property real tile_width
    // How far the row is scrolled sideways.
    required property real scroll_x
    readonly property var square: modelData

    readonly property var palette_colors: Theme.square_palette

    x: index * 58
    width: 58
    height: 80

    Rectangle {
        objectName: "ItemSquareBox"
        x: 3
        y: 14
        width: 52
        height: 52
        radius: 7
        clip: true
        opacity: cell.square.is_dimmed ? 0.4 : 1.0
        color: {
            const i = cell.square.bg_color_index
            return i >= 0 && i < cell.palette_colors.length ? cell.palette_colors[i] : Theme.square_fallback
        }

        // The provider fits the picture into the box and rounds the box's
        // corners, as a plain rectangular clip cannot.
        Loader {
            sourceComponent: cell.square.has_image ? squareImage : squareInitials
        }
    }
    Component {
        id: squareInitials
        Text {
            objectName: "ItemSquareInitials"
            width: 52
            height: 52
            text: cell.square.initials
            font.pixelSize: 13
            font.weight: Font.Bold
            color: Theme.link
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Component {
        id: squareImage
        Image {
            objectName: "ItemSquareImage"
            width: 52
            height: 52
            // Decoded at the box's size: a shop picture can be thousands of
            // pixels wide and would otherwise be kept whole to be drawn at 52.
            sourceSize.width: 52
            sourceSize.height: 52
            source: cell.square.image !== "" ? cell.square.image + "/fitted/52/7" : ""
            fillMode: Image.PreserveAspectFit
            Accessible.role: Accessible.Graphic
        }
    }

    // The line under the box: the unit's serial label, else the product
    // name; one loader shows whichever there is, under that one's name.
    Loader {
        active: cell.square.serial_label !== "" || cell.square.product_name !== ""
        sourceComponent: Text {
            objectName: cell.square.serial_label !== "" ? "ItemSquareSerialLabel" : "ItemSquareProductName"
            y: 68
            width: 58
            font.pixelSize: 12
            color: Theme.text_secondary
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: cell.square.serial_label !== "" ? cell.square.serial_label : cell.square.product_name
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    MouseArea {
        id: touch
        objectName: "ItemSquareTouchArea"
        x: 3
        width: 52
        height: 80
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: MainWindow.raise_card_item_clicked(cell.card_index, cell.square.item_id, cell.card_key)
    }

    Loader {
        x: -cell.index * 58 + cell.scroll_x
        y: -20
        width: cell.tile_width - 28
        active: touch.containsMouse
        sourceComponent: Rectangle {
            objectName: "ItemSquareTooltip"
            height: 16
            color: Theme.surface

            Text {
                objectName: "ItemSquareTooltipText"
                width: parent.width
                height: 16
                text: cell.square.serial_id !== "" ? cell.square.product_name + " / " + cell.square.serial_id
                                                   : cell.square.product_name
                font.pixelSize: 12
                color: Theme.text_primary
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
