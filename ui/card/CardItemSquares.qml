import QtQuick
import Merrowin

// A card's item squares: one ItemSquareCell per row of the card's
// `item_squares`, 58 apart in model order, never wrapping. The card tile
// places it 12 px into its sideways-scrolling squares row and puts its add
// button at `implicitWidth` + 8; it does not clip, so cells past the tile's
// edges are cut off by the tile's own clipping.
Item {
    id: squares
    objectName: "CardItemSquares"
    // The card row's `item_squares` (an array of ItemSquare rows).
    required property var item_squares
    // The card's row index in `MainWindow.cards`, passed with each click.
    required property int card_index
    // The card's key, passed with each click.
    property string card_key: ""
    // The card tile's width; the hover tooltip spans it less 28.
    required property real tile_width
    // How far the squares are scrolled sideways: the tooltips stay put on
    // the card.
    property real scroll_x: 0

    implicitWidth: cells.count * 58
    implicitHeight: 80
    width: implicitWidth
    height: 80

    Repeater {
        id: cells
        model: squares.item_squares
        delegate: ItemSquareCell {
            card_index: squares.card_index
            card_key: squares.card_key
            tile_width: squares.tile_width
            scroll_x: squares.scroll_x
        }
    }
}
