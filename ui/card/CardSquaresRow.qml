import QtQuick
import Merrowin

// The bottom row of a card: one 58-wide slot per item square, then the add
// slot, a green "+" that shows while the pointer is over the card. Nothing
// wraps: a row wider than the card scrolls sideways (drag, a sideways wheel
// or Shift with the wheel, or a click on an edge's arrow), so the add slot
// can always be reached, and an edge with more beyond it fades under an
// arrow. The plain wheel stays the board's, which the pointer crosses on its
// way down the cards.
Item {
    id: squaresRow
    objectName: "squares-row"
    required property CardTileBase tile
    property bool card_hovered: false
    readonly property int square_count: tile.item_squares.length

    height: 80

    readonly property real scroll_end: Math.max(0, viewport.contentWidth - viewport.width)
    function scroll_by(delta) {
        viewport.contentX = Math.max(0, Math.min(scroll_end, viewport.contentX + delta))
    }

    WheelHandler {
        acceptedModifiers: Qt.ShiftModifier
        onWheel: (event) => squaresRow.scroll_by(-(event.angleDelta.y || event.angleDelta.x) / 2)
    }

    // From the card's left edge to its right one, the squares 12 px in as
    // the card's other rows are. The card's clip cuts what scrolls past its
    // edges; a clip here would also cut the squares' tooltips, which stand
    // above the row.
    Flickable {
        id: viewport
        objectName: "squares-viewport"
        x: -12
        width: squaresRow.width + 24
        height: 80
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        contentWidth: Math.max(width, 12 + 58 * squaresRow.square_count + 8 + 52 + 12)
        contentHeight: 80

        CardItemSquares {
            x: 12
            item_squares: squaresRow.tile.item_squares
            card_index: squaresRow.tile.card_index
            card_key: squaresRow.tile.card_key
            tile_width: squaresRow.tile.width
            scroll_x: viewport.contentX
        }

        Item {
            id: addSlot
            objectName: "add-item-tile"
            x: 12 + 58 * squaresRow.square_count + 8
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

    // Made only for a row wider than its card: most cards have none.
    Loader {
        x: -12
        width: viewport.width
        height: 80
        active: squaresRow.scroll_end > 0
        sourceComponent: Item {
            ScrollEdgeSign {
                objectName: "squares-more-before"
                leading: true
                height: 80
                fade_color: Theme.surface
                more: viewport.contentX > 0.5
                onClicked: squaresRow.scroll_by(-squaresRow.width / 2)
            }
            ScrollEdgeSign {
                objectName: "squares-more-after"
                x: viewport.width - width
                height: 80
                fade_color: Theme.surface
                more: viewport.contentX < squaresRow.scroll_end - 0.5
                onClicked: squaresRow.scroll_by(squaresRow.width / 2)
            }
        }
    }
}
