import QtQuick

// The product detail as its parts reach it (their `detail`): the product it
// shows, the unit entry's state, the eight requests and the functions the
// parts call. `ProductDetail` is this with the card drawn; the parts name
// this type rather than `ProductDetail`, since `ProductDetail` makes them and
// the engine refuses two files that need each other's type.
Item {
    property string product_id: ""
    property string product_name: ""
    // The picture as an image://mw/ URL.
    property string product_image: ""
    property bool has_image: false
    property string shopify_url: ""
    property string issue_url: ""
    property var units: null
    property bool creating_unit: false
    property int selected_unit_index: -1
    property string selected_serial: ""
    // The unit search as the window keeps it; the search box shows it and
    // reports each edit through `unit_search_changed`.
    property string unit_search: ""
    property bool adding_unit: false
    property string new_serial: ""
    property int serial_focus_request: 0
    readonly property int unit_count: units ? units.count : 0

    signal archive_product(string product_id)
    signal request_state_change(string product_id, string serial)
    signal create_unit_with_serial(string product_id, string serial)
    signal pick_image(string product_id)
    signal unit_search_changed(string text)
    signal unit_selection_changed(string product_id, string serial)
    signal view_issue(string product_id)
    signal view_shopify(string product_id)

    onAdding_unitChanged: {
        if (adding_unit && serial_focus_request < 2147483647)
            serial_focus_request += 1
    }

    // The add button: opens the entry (or refills it) with the search text.
    function open_serial_entry(searchText) {
        if (creating_unit)
            return
        adding_unit = true
        new_serial = searchText
    }
    function confirm_serial() {
        creating_unit = true
        create_unit_with_serial(product_id, new_serial)
        adding_unit = false
    }
    // A unit row: the selection is written before the window hears of it, so
    // the handler already reads the new breadcrumb.
    function row_clicked(index, serial) {
        if (serial !== "" && serial === selected_serial) {
            selected_unit_index = -1
            selected_serial = ""
            unit_selection_changed(product_id, "")
        } else {
            selected_unit_index = index
            selected_serial = serial
            unit_selection_changed(product_id, serial)
        }
    }
}
