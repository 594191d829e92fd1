import QtQuick
import QtQuick.Controls
import Merrowin.Window
import Merrowin

// One card of the board. The board places and sizes it and hands it its model
// row (`row`) and the row's index (`card_index`). The tile shows the row and is
// the one way from its parts, its action menu, its notes popup and its item
// squares to the window: each of them raises one of the tile's callbacks
// below with the card's key, which the board turns into the window callback
// of that action with the card's index, so the handler acts on that card
// wherever it has moved. A popup passes
// the key of the card it was opened for; a row that comes to hold another
// card closes the tile's popups. UI thread only.
Item {
    id: cardTile
    objectName: "CardTile"
    property int card_index: -1
    property var row: null

    height: 196
    opacity: (row?.archive_state ?? 0) > 0 ? 0.5 : 1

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

    // Builds a fresh popup from the file `url` on the card, at the place it
    // declares, after closing the earlier one of its kind. A popup destroys
    // itself once closed. The component is made at the click rather than
    // kept in every tile: the engine caches the compiled file, and most
    // tiles never open a popup.
    function show_popup(url, previous, policy) {
        const popup = Qt.createComponent(url).createObject(cardBackground, { tile: cardTile, card_key: card_key })
        if (previous)
            previous.close()
        popup.closePolicy = policy
        popup.open()
        return popup
    }
    function open_notes() {
        notes_popup = show_popup("CardNotesPopup.qml", notes_popup, Popup.CloseOnPressOutside)
        load_notes(notes_popup.card_key)
    }
    function open_menu() {
        menu_popup = show_popup("CardActionsMenu.qml", menu_popup, Popup.CloseOnPressOutside | Popup.CloseOnEscape)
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

    Rectangle {
        id: cardBackground
        objectName: "card-background"
        width: cardTile.width
        height: 196
        color: Theme.surface
        radius: 10

        // Nothing reaches into the rounded corners, so a rectangular clip
        // cuts exactly what the rounded card would.
        Item {
            id: cardClip
            objectName: "card-clip"
            width: cardTile.width
            height: 196
            clip: true

            readonly property real header_height: recipientRow.height

            MouseArea {
                id: cardHoverArea
                objectName: "card-hover-area"
                width: cardTile.width
                height: 196
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            MouseArea {
                objectName: "recipient-header-area"
                width: cardTile.width
                height: 38
                // A card without a recipient has no recipient view to lead to.
                cursorShape: cardTile.is_unassigned ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: cardTile.jump_to_recipient(cardTile.row?.recipient_id ?? "")
            }
            CardRoundButton {
                id: notesButton
                objectName: "notes-button"
                x: cardTile.width - 54
                y: 8
                label: "i"
                label_italic: true
                label_color: Theme.text_muted
                onClicked: cardTile.open_notes()
            }
            CardRoundButton {
                id: menuButton
                objectName: "menu-button"
                x: cardTile.width - 30
                y: 8
                label: "..."
                label_color: Theme.text_secondary
                warning: cardTile.row?.refresh_error ?? false
                onClicked: cardTile.open_menu()
            }
            Loader {
                x: cardTile.width - 64
                y: 40
                active: cardTile.is_stale
                sourceComponent: CardBadge {
                    objectName: "StaleBadge"
                    width: 50
                    color: Theme.stale_fill
                    text: cardTile.stale_label
                    text_color: Theme.warning
                }
            }
            Loader {
                x: cardTile.width - 82
                y: 36
                active: cardTile.show_error
                sourceComponent: CardBadge {
                    objectName: "RetryButton"
                    width: 66
                    color: Theme.error_fill
                    text: cardTile.retry_label
                    text_color: Theme.error_text
                    clickable: true
                    onClicked: cardTile.refresh(cardTile.card_key)
                }
            }

            // The content stack: four rows from the top, 4 apart, from y 8.
            CardRecipientRow {
                id: recipientRow
                x: 12
                y: 8
                width: cardTile.width - 24
                buttons_x: notesButton.x - x
                tile: cardTile
            }
            CardStatusRow {
                x: 12
                y: recipientRow.y + recipientRow.height + 4
                width: cardTile.width - 24
                tile: cardTile
            }
            Text {
                id: itemsLabel
                objectName: "items-label"
                readonly property string label: cardTile.row?.item_display_label ?? ""
                x: 12
                y: recipientRow.y + recipientRow.height + 4 + 22 + 4
                width: cardTile.width - 24
                height: 16
                font.pixelSize: 12
                color: label !== "" ? Theme.text_secondary : Theme.text_muted
                elide: Text.ElideRight
                text: label !== "" ? label : "No items added"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            CardSquaresRow {
                x: 12
                y: itemsLabel.y + 16 + 4
                width: cardTile.width - 24
                tile: cardTile
                card_hovered: cardHoverArea.containsMouse || notesButton.hovered || menuButton.hovered
                              || recipientRow.avatar_hovered
            }
            Loader {
                x: 12
                y: 42
                active: recipientRow.avatar_hovered && cardTile.purpose_label !== ""
                sourceComponent: PurposeBadge { text: cardTile.purpose_label }
            }
        }
    }
}
