import QtQuick
import Merrowin.Window

// The product lookup as its parts reach it (their `dialog`): what it follows
// from the window, its own state, the eight signals the window forwards and
// the functions the parts call. `ProductLookupDialog` is this with the dialog
// drawn; the parts name this type rather than `ProductLookupDialog`, since
// `ProductLookupDialog` makes them and the engine refuses two files that need
// each other's type.
Item {
    // Followed one-way from the window.
    readonly property var lookup_results: MainWindow.lookup_results
    readonly property real lookup_results_height: MainWindow.lookup_results_height
    readonly property string lookup_card_id: MainWindow.lookup_card_id
    readonly property string lookup_card_name: MainWindow.lookup_card_name
    readonly property bool lookup_fetching_image: MainWindow.shopify_fetching_image
    readonly property string lookup_image_url: MainWindow.shopify_image_url

    // The dialog's own state.
    property int lookup_search_focus_counter: 0
    property string lookup_move_prompt_message: ""
    property string lookup_move_serial: ""
    property string lookup_move_product_id: ""
    property string lookup_create_name: ""
    property string lookup_create_url: ""
    property bool lookup_create_name_required: false

    signal close_clicked()
    signal query_changed(string text)
    signal product_selected(string product_id, string name, string serial)
    signal unit_selected(string serial, string product_id, string card_id)
    signal unit_force_reassign(string serial, string product_id, string card_id)
    signal create_unit(string product_id, string serial)
    signal create_product(string name, string url)
    signal toggle_expand(string product_id)

    // Escape closes the dialog, as its "X" does; Return is the create form's
    // "Create" while the form shows, which refuses an empty name. The search
    // has no default: Return there does nothing.
    function cancel() { close_clicked() }
    function accept() {
        if (!MainWindow.lookup_create_product_open)
            return
        if (lookup_create_name === "")
            lookup_create_name_required = true
        else
            create_product(lookup_create_name, lookup_create_url)
    }
    // Only while shown: a hidden dialog must not take the keys back.
    function focus_search_input() {
        if (!MainWindow.lookup_modal_open)
            return
        if (lookup_search_focus_counter < 2147483647)
            lookup_search_focus_counter += 1
    }
    // The "+" of a unit held by another card asks before it moves the unit.
    function ask_to_move(unit) {
        MainWindow.lookup_move_prompt_open = true
        lookup_move_prompt_message = unit.serial_id + " is assigned to " + unit.assigned_card_name + ". Move it to this card?"
        lookup_move_serial = unit.serial_id
        lookup_move_product_id = unit.product_id
    }
    // The handler runs to its end inside the signal, then the bar closes and
    // its focus goes back to the search, while the dialog stays.
    function move_unit() {
        unit_force_reassign(lookup_move_serial, lookup_move_product_id, lookup_card_id)
        MainWindow.lookup_move_prompt_open = false
        focus_search_input()
    }
    function open_create_form() {
        MainWindow.lookup_create_product_open = true
        lookup_create_name = ""
        lookup_create_url = ""
        lookup_create_name_required = false
    }
    // The field held the caret; it goes back to the search.
    function close_new_unit() {
        MainWindow.lookup_new_unit_product_id = ""
        MainWindow.lookup_new_unit_serial = ""
        focus_search_input()
    }
    function accept_new_unit(productId) {
        create_unit(productId, MainWindow.lookup_new_unit_serial)
        close_new_unit()
    }
}
