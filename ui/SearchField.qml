import QtQuick

// The search field with its result count (search and filter bar).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "SearchField"
    height: 32
    property int result_count: 0
    // True while the field's text input has the keyboard focus.
    property bool text_input_focused: false
    // Raised on each edit the user makes, with the whole text.
    signal search_changed(string text)
    function focus_input() {}
    function clear_focus() {}
}
