import QtQuick
import QtQuick.Controls
import Merrowin.Window
import Merrowin

// The card tile as its parts, its action menu and its notes popup reach it
// (their `tile`): the row and its index, the values taken from the row, the
// note being written, the tile's callbacks and the functions its parts call.
// `CardTile` is this with the card drawn. The parts name this type rather
// than `CardTile`, since `CardTile` makes them and the engine refuses two
// files that need each other's type; typed, every member a part reads or
// calls through `tile` is checked. UI thread only.
Item {
    property int card_index: -1
    property var row: null

    // Values taken from the row, read by the tile's parts and popups.
    readonly property string status_pill: row?.status_pill ?? ""
    readonly property string status_date: row?.status_date ?? ""
    readonly property string recipient_name: row?.recipient_name ?? ""
    readonly property string recipient_initial: row?.recipient_initial ?? ""
    readonly property string unassigned_customer_name: row?.unassigned_customer_name ?? ""
    readonly property string email: row?.email ?? ""
    readonly property string purpose_label: row?.purpose_label ?? ""
    readonly property string stale_label: row?.stale_label ?? ""
    readonly property string retry_label: row?.retry_label ?? ""
    readonly property string avatar: row?.avatar ?? ""
    readonly property bool is_stale: row?.is_stale ?? false
    readonly property bool is_unassigned: row?.is_unassigned ?? false
    readonly property bool show_error: row?.show_error ?? false
    readonly property var item_squares: row?.item_squares ?? []
    readonly property string card_key: row?.package_id ?? ""

    // An image without pixels reaches QML as an empty URL.
    readonly property bool has_avatar: avatar !== ""
    // The second header line: the e-mail in the by-recipient view, the status
    // date in the others, the secondary contact when that field is empty.
    readonly property string contact_line: {
        const picked = MainWindow.active_mode_index === 2 ? email : status_date
        return picked !== "" ? picked : (row?.contact_secondary ?? "")
    }

    // The notes popup's working state, kept on the window by the card's key:
    // it outlives the popup, which is built anew at every opening, and this
    // tile, and it follows the card. Only the notes popup writes it.
    readonly property var note_draft: WindowState.note_drafts[card_key] ?? null
    readonly property bool adding_note: note_draft?.adding ?? false
    readonly property string new_note_text: note_draft?.text ?? ""

    // The popups this tile opened last; a destroyed popup reads as null.
    property Popup notes_popup: null
    property Popup menu_popup: null

    // The tile's callbacks, each with the key of the card it is for: the one
    // a popup was opened for, else this row's. The board raises the window
    // callback of each with the card's row index.
    signal add_item(var key)
    signal archive(var key)
    signal archive_now(var key)
    signal unarchive(var key)
    signal jump_to_recipient(var recipientId)
    signal copy_email(var key)
    signal load_notes(var key)
    signal open_discord_dm(var key)
    signal open_github_issue(var key)
    signal open_shopify_customer(var key)
    signal open_shopify_order(var key)
    signal pick_recipient(var key)
    signal refresh(var key)
    // False when the note could not be stored.
    function post_note(text, key) { return BoardCards.post_note(card_index, text, key) }
    // Fills the window's start-return state, whose dialog then shows, for the
    // card's row now; a card that has left the board gets a warning instead.
    function start_return(key) {
        const index = BoardCards.index_of(key, card_index)
        if (index < 0) {
            BoardCards.warn_card_gone()
            return
        }
        const shown = MainWindow.cards.get(index)
        WindowState.start_return_card_index = index
        WindowState.start_return_recipient = shown?.recipient_name ?? recipient_name
        WindowState.start_return_items = shown?.item_display_label ?? ""
        WindowState.start_return_open = true
    }

    // The menu's entries close it through here before their action runs.
    function close_menu() {
        const popup = menu_popup
        menu_popup = null
        if (popup)
            popup.close()
    }
    function close_notes() {
        const popup = notes_popup
        notes_popup = null
        if (popup)
            popup.close()
    }

    // The delegate's row now holds another card (the board was re-sorted in
    // place): what was opened for the old card must not act on the new one.
    onCard_keyChanged: {
        close_menu()
        close_notes()
    }
}
