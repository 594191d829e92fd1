import QtQuick

// The settings dialog; its dialog exists only while mw.settings_modal_open.
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "SettingsModal"
    signal cancel_clicked()
    signal save_clicked()
    signal shopify_token_clear()
    signal discord_token_save()
    signal discord_token_clear()
}
