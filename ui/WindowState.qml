pragma Singleton
import QtQuick
import Merrowin.Window

// The window's own state: what only the QML keeps (the picker's search and
// face, the start-return dialog's card, the sidebar's drafts, the notes being
// written, the add-product suggestions, the toast's timer) and the layout the
// board derives from `MainWindow`. One typed object that every component
// names directly, so the QML checks know each of its names and a misspelt one
// fails them; public state lives on the `MainWindow` singleton.
QtObject {
    id: state

    // The board's layout, from the window's flags.
    readonly property bool side_panel_open: !MainWindow.show_option_grid && (MainWindow.product_detail_visible || MainWindow.sidebar_visible)
    readonly property int board_columns: side_panel_open ? 2 : 3
    readonly property real board_width: side_panel_open ? 798 : 1128
    readonly property real board_height: MainWindow.show_filtered_breadcrumb ? 596 : 628
    readonly property bool archived_footer_shown: MainWindow.hidden_archived_count > 0 && !MainWindow.current_show_archived

    // The recipient picker: shown while the application shows it, and the
    // rows it lists, both the window's (`show_recipient_picker`,
    // `picker_recipients`), which the picker's frame, key scope and list read
    // through these; the picker closes by clearing `show_recipient_picker`.
    readonly property bool picker_open: MainWindow.show_recipient_picker
    readonly property var picker_rows: MainWindow.picker_recipients
    // Its search text, which face shows and the name the create face holds.
    property string picker_search_text: ""
    property bool picker_create_mode: false
    property string picker_new_recipient_name: ""

    // The start-return dialog and the card it was opened for.
    property bool start_return_open: false
    property int start_return_card_index: -1
    property string start_return_recipient: ""
    property string start_return_items: ""

    // The header's Settings pill is there for the window's whole life.
    readonly property bool show_settings_button: true

    property int toast_timeout: 5000
    property bool toast_timer_running: false

    // The sidebar editors' drafts.
    property string sidebar_discord_username_input: ""
    property string sidebar_purpose_input: ""
    property string sidebar_rx_od_input: ""
    property string sidebar_rx_os_input: ""

    // The add-product suggestion list: rows { label, value }, shown while
    // the flag is set. Nothing fills them yet.
    property bool add_product_show_suggestions: false
    property var add_product_suggestions: []

    // Notes being written, by card key: { adding, text }. They live here, not
    // on a card's tile, so a card keeps its own wherever it moves and no
    // other card ever shows it.
    property var note_drafts: ({})

    // The root gives the keys to `key-handler` on this; only it knows the
    // element tree.
    signal key_handler_focus_requested()

    function focus_key_handler() {
        key_handler_focus_requested()
    }
    function set_note_draft(key, adding, text) {
        const drafts = Object.assign({}, note_drafts)
        if (adding || text !== "")
            drafts[key] = { adding: adding, text: text }
        else
            delete drafts[key]
        note_drafts = drafts
    }
    function toast_timer_fired() {
        MainWindow.toast_visible = false
        toast_timer_running = false
    }

    function picker_recipient_chosen(cardIndex, recipientId) {
        MainWindow.show_recipient_picker = false
        MainWindow.raise_assign_recipient(cardIndex, recipientId)
    }
    function picker_close() {
        MainWindow.show_recipient_picker = false
    }
    function picker_create_requested(cardIndex, name) {
        MainWindow.show_recipient_picker = false
        MainWindow.raise_create_recipient(cardIndex, name)
    }
    function picker_search_edited(text) {
        MainWindow.raise_recipient_search_changed(text)
    }
    // The picker's search, face and new name back to a fresh start.
    function clear_picker() {
        picker_search_text = ""
        picker_create_mode = false
        picker_new_recipient_name = ""
    }
    // The three dismiss paths of the picker (close mark, scrim, Escape).
    function dismiss_picker() {
        clear_picker()
        picker_close()
    }
    // A row of the picker: the search empties before the choice is raised.
    function picker_row_clicked(recipientId) {
        picker_search_text = ""
        picker_recipient_chosen(MainWindow.picker_card_index, recipientId)
    }
    // "Create New Recipient": the form opens on the card's customer name.
    function picker_show_create_form() {
        picker_new_recipient_name = MainWindow.picker_card_name
        picker_create_mode = true
    }
    // "Create & Assign": the name goes as typed, blanks and all.
    function picker_create_and_assign() {
        const cardIndex = MainWindow.picker_card_index
        const name = picker_new_recipient_name
        picker_search_text = ""
        picker_create_mode = false
        picker_create_requested(cardIndex, name)
        picker_new_recipient_name = ""
    }

    // Hides the toast after `toast_timeout` unless it offers an Undo.
    property Timer toast_timer: Timer {
        objectName: "toast-timer"
        interval: state.toast_timeout
        running: state.toast_timer_running
        repeat: true
        onTriggered: state.toast_timer_fired()
    }

    property Connections window_watch: Connections {
        target: MainWindow
        // Drafts belong to the recipient they were typed for: when the
        // sidebar shows another one, its editors close and the drafts go, so
        // a draft is never saved onto the other recipient's project item.
        function onSidebar_recipient_id_changed() {
            MainWindow.editing_discord_username = false
            MainWindow.editing_purpose = false
            MainWindow.editing_rx_od = false
            MainWindow.editing_rx_os = false
            state.sidebar_discord_username_input = ""
            state.sidebar_purpose_input = ""
            state.sidebar_rx_od_input = ""
            state.sidebar_rx_os_input = ""
        }
        function onToast_visible_changed() {
            if (!MainWindow.toast_visible)
                state.toast_timer_running = false
            else if (!MainWindow.toast_has_undo)
                state.toast_timer_running = true
        }
    }
}
