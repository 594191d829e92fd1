import QtQuick
import Merrowin.Window
import Merrowin

// The "Shipment Product Lookup" dialog over the whole window. Made when it
// first opens, it stays (the window hides it while
// MainWindow.lookup_modal_open is false), so the state below outlives each
// opening; the window's lookup properties
// (MainWindow.lookup_search_text, MainWindow.lookup_expanded_product_id, …) are the dialog's
// own under the same names. Its parts raise the eight signals, which the
// window forwards. Its touch areas hover only while it shows, so the one the
// pointer rested on as it hid is not lit at the next opening. UI thread.
Item {
    id: lookup
    objectName: "ProductLookupDialog"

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

    // The focused input went out of sight with the dialog: the keys go home.
    onVisibleChanged: if (!visible) MainWindow.reset_focus_from_ui()

    Rectangle {
        objectName: "lookup-backdrop"
        anchors.fill: parent
        color: Theme.backdrop

        MouseArea {
            objectName: "lookup-backdrop-area"
            anchors.fill: parent
            onClicked: lookup.close_clicked()
        }
        // One click outside the panel closes the dialog, as the picker's and
        // the settings' backdrops do.
        FocusScope {
            id: keyScope
            objectName: "lookup-key-scope"
            anchors.fill: parent
            // No tab stop: it draws nothing, so a stop here would be unseen.
            activeFocusOnTab: false
            Keys.onPressed: (event) => {
                if (event.text === "\u001b") {
                    event.accepted = true
                    lookup.close_clicked()
                }
            }
        }

        Rectangle {
            objectName: "lookup-panel"
            x: (lookup.width - 480) / 2
            y: (lookup.height - 580) / 2
            width: 480
            height: 580
            radius: 12
            color: Theme.surface

            // Keeps presses on the panel away from the backdrop.
            MouseArea { anchors.fill: parent }

            Text {
                objectName: "lookup-title"
                x: 24; y: 20
                text: "Shipment Product Lookup"
                color: Theme.text_on_accent
                font.pixelSize: 18
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "lookup-card-line"
                x: 24; y: 46
                text: "Adding item to " + lookup.lookup_card_name
                color: Theme.text_secondary
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                objectName: "lookup-close-button"
                x: 440; y: 12; width: 28; height: 28
                radius: 14
                color: closeArea.containsMouse ? Theme.hover : Theme.transparent
                Text {
                    anchors.fill: parent
                    text: "X"
                    color: Theme.text_secondary
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                MouseArea {
                    id: closeArea
                    objectName: "lookup-close-area"
                    anchors.fill: parent
                    // Hover ends as the dialog hides (above).
                    hoverEnabled: visible
                    cursorShape: Qt.PointingHandCursor
                    onClicked: lookup.close_clicked()
                }
            }
            Loader {
                x: 0; y: 76; width: 480; height: 504
                active: !MainWindow.lookup_create_product_open
                sourceComponent: ProductLookupBody { dialog: lookup }
            }
            Loader {
                x: 0; y: 76; width: 480; height: 504
                active: MainWindow.lookup_create_product_open
                sourceComponent: CreateProductForm { dialog: lookup }
            }
        }
    }
}
