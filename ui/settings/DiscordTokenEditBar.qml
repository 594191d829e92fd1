import QtQuick
import Merrowin

// The bar under the Discord token input while a token is being entered:
// "Save Token" and "Discard Changes", packed from the left 8 apart. It keeps
// no state; the modal acts on the two clicks.
Item {
    id: bar
    objectName: "DiscordTokenEditBar"
    signal save_clicked()
    signal discard_clicked()

    width: 432
    height: 28

    SettingsDialogButton {
        objectName: "discord-token-save-button"
        width: 100
        height: 28
        border.width: 0
        label: "Save Token"
        label_color: Theme.text_on_accent
        idle_color: Theme.accent
        hover_color: Theme.accent_hover
        onClicked: bar.save_clicked()
    }

    SettingsDialogButton {
        objectName: "discord-token-discard-button"
        x: 108
        width: 130
        height: 28
        label: "Discard Changes"
        label_color: Theme.text_body
        idle_color: Theme.secondary_fill
        onClicked: bar.discard_clicked()
    }
}
