import QtQuick

// The "Shipment Product Lookup" dialog (product lookup).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "ProductLookupDialog"
    // Each change gives the search input the keyboard focus.
    property int lookup_search_focus_counter: 0
    signal close_clicked()
    signal query_changed(string text)
    signal product_selected(string product_id, string name, string serial)
    signal unit_selected(string serial, string product_id, string card_id)
    signal unit_force_reassign(string serial, string product_id, string card_id)
    signal create_unit(string product_id, string serial)
    signal create_product(string name, string url)
    signal toggle_expand(string product_id)
    function focus_search_input() {
        if (lookup_search_focus_counter < 2147483647)
            lookup_search_focus_counter += 1
    }
}
