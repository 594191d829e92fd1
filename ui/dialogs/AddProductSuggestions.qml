import QtQuick
import Merrowin

// The drop-down under the Shopify URL field: one 28 px row per suggestion,
// at most five in sight and no scrolling; the rest lie below the frame and
// are cut off. `suggestions` is an array of { label, value }; a click on a
// row raises `chosen` with its value.
Rectangle {
    id: box
    objectName: "AddProductSuggestions"
    required property var suggestions
    readonly property int row_count: suggestions ? suggestions.length : 0
    signal chosen(string value)

    height: Math.min(28 * row_count, 140)
    radius: 4
    color: Theme.raised

    ListView {
        id: rows
        objectName: "add-product-suggestion-rows"
        anchors.fill: parent
        clip: true
        interactive: false
        model: box.suggestions
        delegate: AddProductSuggestionItem {
            width: rows.width
            // Only the rows along the frame's top and bottom edges round
            // their highlight, so it keeps inside the frame's corners.
            rounded: index === 0 || index === Math.min(rows.count, 5) - 1
            onChosen: (value) => box.chosen(value)
        }
    }
}
