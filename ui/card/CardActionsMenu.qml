import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Merrowin.Window
import Merrowin

// The action menu of one card, opened by the tile's "..." button. It lists
// the actions that apply to the card right now, in fixed groups closed off by
// separators, and always ends with the archive entry. Entries close the menu
// through the tile's handle, then raise the tile's callback with the key of
// the card the menu was opened for; a click anywhere else in the menu closes
// it too.
Popup {
    id: menu
    objectName: "CardActionsMenu"
    required property CardTileBase tile
    // The card the menu was opened for; its entries act on that card only.
    required property string card_key

    // Placed once, when the tile opens it: under the "..." button, or above
    // the tile when the window has no room below, as the notes popup is; the
    // margins keep it whole inside the window whatever the tile's place.
    Component.onCompleted: {
        x = tile.width - 170
        entries.forceLayout()
        y = BoardCards.popup_y(tile.mapToItem(null, 0, 0).y, 34, -4 - entries.implicitHeight, entries.implicitHeight,
                               tile.Window.height)
    }
    width: 160
    height: entries.implicitHeight
    margins: 0
    padding: 0
    background: null
    // While open the menu holds the keyboard, so nothing typed reaches the
    // board behind it; Escape closes it (its close policy).
    focus: true
    // The focus goes home unless the click that closed the menu gave it to
    // something else.
    onClosed: {
        const focused = tile.Window.activeFocusItem
        if (!focused || focused === tile.Window.contentItem)
            WindowState.focus_key_handler()
        destroy()
    }

    // The row's fields that only the menu reads, kept here rather than by
    // every tile.
    readonly property int archive_state: tile.row?.archive_state ?? 0
    readonly property string discord_user_id: tile.row?.discord_user_id ?? ""
    readonly property string shopify_customer_url: tile.row?.shopify_customer_url ?? ""
    readonly property string shopify_order_url: tile.row?.shopify_order_url ?? ""
    readonly property string github_issue_url: tile.row?.github_issue_url ?? ""
    readonly property bool show_refresh: tile.row?.show_refresh ?? false
    readonly property bool refresh_disabled: tile.row?.refresh_disabled ?? false
    readonly property bool refresh_error: tile.row?.refresh_error ?? false
    readonly property string refresh_label: tile.row?.refresh_label ?? ""
    readonly property bool has_contact: discord_user_id !== "" || tile.email !== ""
    readonly property bool has_links: shopify_customer_url !== "" || shopify_order_url !== "" || github_issue_url !== ""

    // Held by a property of its own: its ids would make the deferred
    // contentItem immediate anyway.
    contentItem: content_panel
    readonly property Rectangle content_panel: Rectangle {
        objectName: "menu-panel"
        color: Theme.raised
        border.width: 1
        border.color: Theme.border
        radius: 6
        // Every key stops here; Escape closes the menu. It opens with no
        // entry marked: Down marks the first, Up the last, and both go on
        // round the entries; Return is the marked entry's own.
        focus: true
        Keys.onPressed: (event) => {
            event.accepted = true
            if (event.key === Qt.Key_Escape)
                menu.close()
            else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up)
                MainWindow.step_focus_within(menu.content_panel, event.key === Qt.Key_Down)
        }

        MouseArea {
            anchors.fill: parent
            onClicked: menu.close()
        }

        // An absent entry has no height, so the column skips it.
        Column {
            id: entries
            width: menu.width
            padding: 4

            CardMenuSlot {
                active: menu.tile.is_unassigned
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "PickRecipientMenuItem"
                text: "Pick Recipient"
                text_color: Theme.warning
                action: menu.tile.pick_recipient
            }
            Loader {
                visible: active
                active: menu.tile.is_unassigned
                sourceComponent: CardMenuSeparator { objectName: "AssignMenuSeparator" }
            }
            CardMenuSlot {
                active: menu.discord_user_id !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "OpenDiscordDmMenuItem"
                text: "Open Discord DM"
                text_color: Theme.link
                action: menu.tile.open_discord_dm
            }
            CardMenuSlot {
                active: menu.tile.email !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "CopyEmailMenuItem"
                text: "Copy Email"
                text_color: Theme.link
                action: menu.tile.copy_email
            }
            Loader {
                visible: active
                active: menu.has_contact && menu.has_links
                sourceComponent: CardMenuSeparator { objectName: "ContactMenuSeparator" }
            }
            CardMenuSlot {
                active: menu.shopify_customer_url !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "OpenProfileMenuItem"
                text: "Open Profile"
                text_color: Theme.text_body
                action: menu.tile.open_shopify_customer
            }
            CardMenuSlot {
                active: menu.shopify_order_url !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "OpenOrderMenuItem"
                text: "Open Order"
                text_color: Theme.text_body
                action: menu.tile.open_shopify_order
            }
            CardMenuSlot {
                active: menu.github_issue_url !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "OpenGithubIssueMenuItem"
                text: "Open GH Issue"
                text_color: Theme.text_body
                action: menu.tile.open_github_issue
            }
            CardMenuSlot {
                active: menu.tile.status_pill === "Delivered" && menu.shopify_order_url !== ""
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "StartReturnMenuItem"
                text: "Start Return"
                text_color: Theme.warning
                action: menu.tile.start_return
            }
            Loader {
                visible: active
                active: menu.has_contact || menu.has_links
                sourceComponent: CardMenuSeparator { objectName: "RefreshMenuSeparator" }
            }
            CardMenuSlot {
                active: menu.show_refresh
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "RefreshMenuItem"
                text: menu.refresh_error ? "Refresh failed - retry" : menu.refresh_label
                text_color: menu.refresh_disabled ? Theme.text_disabled : Theme.link
                pointing: !menu.refresh_disabled
                action: menu.refresh_disabled ? null : menu.tile.refresh
            }
            // The one archive entry the card's archive state calls for; the
            // shown entry follows the row, so a click acts on its state now.
            CardMenuSlot {
                active: menu.archive_state === 0
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "archive-entry"
                text: "Archive"
                text_color: Theme.warning
                action: menu.tile.archive
            }
            CardMenuSlot {
                active: menu.archive_state === 1
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "archive-entry"
                text: "Archive Now"
                text_color: Theme.warning
                action: menu.tile.archive_now
            }
            CardMenuSlot {
                active: menu.archive_state !== 0 && menu.archive_state !== 1
                tile: menu.tile
                card_key: menu.card_key
                entry_name: "archive-entry"
                text: "Unarchive"
                text_color: menu.archive_state === 2 ? Theme.text_secondary : Theme.warning
                action: menu.tile.unarchive
            }
        }
    }
}
