import QtQuick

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
        objectName: "add-item-tile"
        x: 58 * squaresRow.square_count + 8
        width: 52
        height: 80
        // At opacity 0 the slot is not drawn but still takes clicks.
        opacity: squaresRow.card_hovered || addArea.containsMouse ? 1 : 0

        Rectangle {
            width: 52
            height: 80
            color: Theme.transparent

            Rectangle {
                objectName: "add-item-square"
                y: 14
                width: 52
                height: 52
                radius: 26
                color: addArea.containsMouse ? Theme.success_fill : Theme.raised

                Text {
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
                MouseArea {
                    id: addArea
                    width: 52
                    height: 52
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: squaresRow.tile.add_item()
                }
            }
        }
    }
}
