import QtQuick

// One card of the board (card tile). The board places it; `row` is its model row.
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "CardTile"
    required property var windowRoot
    property int card_index: -1
    property var row: null
}
