import QtQuick
import Merrowin.Window

// The settings modal as the dialog reaches it (its `modal`): the dialog's own
// flags, the five requests and the functions that act on the flags and on
// `MainWindow`. `SettingsModal` is this with the dialog's loader; the dialog
// names this type rather than `SettingsModal`, since `SettingsModal` makes it
// and the engine refuses two files that need each other's type.
Item {
    signal cancel_clicked()
    signal save_clicked()
    signal shopify_token_clear()
    signal discord_token_save()
    signal discord_token_clear()

    property bool shopify_clear_confirming: false
    property bool discord_clear_confirming: false
    property bool discord_token_editing: false

    // Cancel button, backdrop click and Escape in the dialog's key scope.
    function reset_and_cancel() {
        MainWindow.shopify_token_changing = false
        shopify_clear_confirming = false
        MainWindow.shopify_token_input = ""
        discord_token_editing = false
        discord_clear_confirming = false
        MainWindow.discord_token_input = ""
        cancel_clicked()
    }
    function save() {
        if (!MainWindow.settings_saving)
            save_clicked()
    }
    function change_shopify_token() {
        MainWindow.shopify_token_changing = true
        MainWindow.shopify_token_input = ""
    }
    function change_discord_token() {
        discord_token_editing = true
        MainWindow.discord_token_input = ""
    }
    // The first click asks for confirmation; the second one clears.
    function clear_shopify_token() {
        if (!shopify_clear_confirming) {
            shopify_clear_confirming = true
            return
        }
        shopify_token_clear()
        shopify_clear_confirming = false
    }
    function clear_discord_token() {
        if (!discord_clear_confirming) {
            discord_clear_confirming = true
            return
        }
        discord_token_clear()
        discord_clear_confirming = false
    }
    // The save handler reads the typed token before the entry closes, and
    // empties it once the token is stored: a token the keyring refused stays
    // in the open entry, to be saved again.
    function save_discord_token() {
        discord_token_save()
        discord_token_editing = MainWindow.discord_token_input !== ""
    }
    function discard_discord_token() {
        discord_token_editing = false
        MainWindow.discord_token_input = ""
    }
}
