import QtQuick
import Merrowin

// The bottom row of a card: one 58-wide slot per item square, then the add
// slot, a green "+" that shows while the pointer is over the card. Nothing
// wraps; what runs past the card's edge is cut off by the card.
Item {
    id: squaresRow
    objectName: "squares-row"
    required property var tile
    property bool card_hovered: false
    readonly property int square_count: tile.item_squares.length

    height: 80

    CardItemSquares {
        item_squares: squaresRow.tile.item_squares
        card_index: squaresRow.tile.card_index
        card_key: squaresRow.tile.card_key
        tile_width: squaresRow.tile.width
    }

    Item {
        id: addSlot
        objectName: "add-item-tile"
        x: 58 * squaresRow.square_count + 8
        width: 52
        height: 80
        readonly property bool shown: squaresRow.card_hovered || addArea.containsMouse
        opacity: shown ? 1 : 0

        // The face is hidden rather than merely transparent while the card is
        // not hovered, so the scene graph draws nothing for it in the many
        // tiles nobody points at; the touch area beside it still takes clicks.
        // It is round only while shown: a rounded rectangle's node keeps a
        // picture of its corners even while hidden.
        Rectangle {
            objectName: "add-item-square"
            y: 14
            width: 52
            height: 52
            radius: addSlot.shown ? 26 : 0
            visible: addSlot.shown
            color: addArea.containsMouse ? Theme.success_fill : Theme.raised

            // The glyph is the only text of its size on the board: made
            // only while shown, it costs nothing in the other tiles.
            Loader {
                active: addSlot.shown
                sourceComponent: Text {
                    width: 52
                    height: 52
                    font.pixelSize: 28
                    color: Theme.success
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "+"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        MouseArea {
            id: addArea
            y: 14
            width: 52
            height: 52
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: squaresRow.tile.add_item(squaresRow.tile.card_key)
        }
    }
}
