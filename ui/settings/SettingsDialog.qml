import QtQuick
import Merrowin.Window
import Merrowin

// The settings dialog: a dimmed backdrop over the modal's area, a key scope
// for Escape, and the 480 x 580 panel with the store slug, the project URL,
// the two token sections, the status line and the buttons. It opens with the
// keys on "Save Settings", where they show, rather than on the key scope,
// which draws nothing. Everything it shows or edits is the modal's or the
// window's.
Item {
    id: dialog
    objectName: "SettingsDialog"
    required property SettingsModalBase modal

    // Escape, in the key scope or in a field, is "Cancel"; Return is "Save
    // Settings", but in the Discord token's field it is that field's own
    // "Save Token", which keeps what was typed there.
    function cancel() { modal.reset_and_cancel() }
    // The dialog opens with the ring on "Save Settings", which Return presses.
    readonly property Item initial_focus: saveButton.ring
    function accept() {
        const tokenBox = discordTokenInput.item as SettingsInputBox
        if (tokenBox && tokenBox.input_focused)
            modal.save_discord_token()
        else
            modal.save()
    }

    // A pending "Clear" falls back by itself; a flag already true when the
    // dialog is created starts its timer at once.
    Timer {
        objectName: "shopify-clear-timer"
        interval: 3000
        running: dialog.modal.shopify_clear_confirming
        onTriggered: dialog.modal.shopify_clear_confirming = false
    }
    Timer {
        objectName: "discord-clear-timer"
        interval: 3000
        running: dialog.modal.discord_clear_confirming
        onTriggered: dialog.modal.discord_clear_confirming = false
    }

    Rectangle {
        objectName: "settings-backdrop"
        anchors.fill: parent
        color: Theme.backdrop_strong
    }
    MouseArea {
        anchors.fill: parent
        onClicked: dialog.modal.reset_and_cancel()
    }
    FocusScope {
        id: keyScope
        objectName: "settings-key-scope"
        anchors.fill: parent
        Keys.onPressed: (event) => {
            if (event.text === "\u001b") {
                event.accepted = true
                dialog.cancel()
            }
        }
    }

    Rectangle {
        objectName: "settings-panel"
        x: (dialog.width - 480) * 0.5
        y: (dialog.height - 580) * 0.5
        width: 480
        height: 580
        radius: 8
        color: Theme.surface

        // Keeps clicks on the panel away from the backdrop.
        MouseArea { anchors.fill: parent }

        SettingsLabel { x: 24; y: 20; text: "Settings"; font.pixelSize: 18; font.weight: Font.Bold; color: Theme.text_primary }
        SettingsLabel { x: 24; y: 60; text: "Shopify Store Slug" }
        SettingsInputBox {
            objectName: "settings-store-slug-box"
            x: 24; y: 78
            text: MainWindow.settings_store_slug
            input_enabled: !MainWindow.settings_saving
            placeholder: "e.g. my-store"
            input_name: "settings-store-slug-input"
            placeholder_name: "StoreSlugPlaceholder"
            onEdited: (text) => MainWindow.settings_store_slug = text
            onEscape_pressed: dialog.cancel()
        }
        SettingsLabel { x: 24; y: 126; text: "GitHub Project URL" }
        SettingsInputBox {
            objectName: "settings-project-url-box"
            x: 24; y: 144
            text: MainWindow.settings_project_url
            input_enabled: !MainWindow.settings_saving
            placeholder: "https://github.com/orgs/Harbrook/projects/11"
            input_name: "settings-project-url-input"
            placeholder_name: "ProjectUrlPlaceholder"
            onEdited: (text) => MainWindow.settings_project_url = text
            onEscape_pressed: dialog.cancel()
        }
        SettingsLabel {
            objectName: "settings-project-url-hint"
            x: 24; y: 184; width: 432; height: 28
            text: "Paste the URL from your GitHub Projects board"
            color: Theme.text_muted
            wrapMode: Text.WordWrap
        }

        SettingsLabel { x: 24; y: 218; text: "Shopify Access Token" }
        SettingsLabel { x: 24; y: 234; text: "Stored securely in the system keyring"; color: Theme.text_muted }
        Loader {
            x: 24; y: 252
            active: !MainWindow.shopify_token_configured || MainWindow.shopify_token_changing
            sourceComponent: SettingsInputBox {
                objectName: "ShopifyTokenInput"
                text: MainWindow.shopify_token_input
                password: true
                input_enabled: !MainWindow.settings_saving
                placeholder: "shpat_xxxxxxxxxxxxxxxxxxxx"
                take_focus: MainWindow.shopify_token_changing
                input_name: "shopify-token-text-input"
                placeholder_name: "ShopifyTokenPlaceholder"
                onEdited: (text) => MainWindow.shopify_token_input = text
                onEscape_pressed: dialog.cancel()
            }
        }
        Loader {
            x: 24; y: 252
            active: MainWindow.shopify_token_configured && !MainWindow.shopify_token_changing
            sourceComponent: TokenStatusBlock {
                objectName: "ShopifyTokenStatus"
                confirming: dialog.modal.shopify_clear_confirming
                onChange_clicked: dialog.modal.change_shopify_token()
                onClear_clicked: dialog.modal.clear_shopify_token()
            }
        }

        SettingsLabel { x: 24; y: 340; text: "Discord Bot Token" }
        SettingsLabel { x: 24; y: 356; text: "Stored securely in the system keyring"; color: Theme.text_muted }
        Loader {
            x: 24; y: 374
            active: !MainWindow.discord_token_configured && !dialog.modal.discord_token_editing
            sourceComponent: SettingsLabel {
                objectName: "DiscordTokenHint"
                width: 432
                text: "Add a Discord bot token to enable real avatar images."
                font.pixelSize: 11
            }
        }
        Loader {
            x: 24; y: 394
            active: !MainWindow.discord_token_configured && !dialog.modal.discord_token_editing
            sourceComponent: SettingsDialogButton {
                objectName: "AddDiscordTokenButton"
                width: 96
                height: 28
                label: "Add Token"
                label_color: Theme.text_body
                onClicked: dialog.modal.discord_token_editing = true
            }
        }
        Loader {
            id: discordTokenInput
            x: 24; y: 374
            active: dialog.modal.discord_token_editing
            sourceComponent: SettingsInputBox {
                objectName: "DiscordTokenInput"
                text: MainWindow.discord_token_input
                password: true
                placeholder: "Paste bot token..."
                take_focus: true
                input_name: "discord-token-text-input"
                placeholder_name: "DiscordTokenPlaceholder"
                onEdited: (text) => MainWindow.discord_token_input = text
                onEscape_pressed: dialog.cancel()
            }
        }
        Loader {
            x: 24; y: 416
            active: dialog.modal.discord_token_editing
            sourceComponent: DiscordTokenEditBar {
                onSave_clicked: dialog.modal.save_discord_token()
                onDiscard_clicked: dialog.modal.discard_discord_token()
            }
        }
        Loader {
            x: 24; y: 374
            active: MainWindow.discord_token_configured && !dialog.modal.discord_token_editing
            sourceComponent: TokenStatusBlock {
                objectName: "DiscordTokenStatus"
                confirming: dialog.modal.discord_clear_confirming
                onChange_clicked: dialog.modal.change_discord_token()
                onClear_clicked: dialog.modal.clear_discord_token()
            }
        }

        // Below the Discord token's edit bar (to y 444) with a gap, so a
        // message never touches its buttons.
        Loader {
            x: 24; y: 452
            active: MainWindow.settings_status !== ""
            sourceComponent: SettingsLabel {
                objectName: "SettingsStatusLine"
                width: 432
                height: 22
                text: MainWindow.settings_status
                color: Theme.error
                wrapMode: Text.WordWrap
            }
        }

        Item {
            objectName: "settings-button-row"
            x: 24; y: 530; width: 432; height: 36

            SettingsDialogButton {
                objectName: "settings-cancel-button"
                x: 220
                width: 80
                height: 36
                label: "Cancel"
                onClicked: dialog.modal.reset_and_cancel()
            }
            SettingsDialogButton {
                id: saveButton
                objectName: "settings-save-button"
                x: 312
                width: 120
                height: 36
                border.width: 0
                label: MainWindow.settings_saving ? "Saving..." : "Save Settings"
                label_color: Theme.text_on_accent
                idle_color: MainWindow.settings_saving ? Theme.raised : Theme.accent
                hover_color: MainWindow.settings_saving ? Theme.raised : Theme.accent_hover
                onClicked: dialog.modal.save()
            }
        }
    }
}
