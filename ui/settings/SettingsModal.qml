import QtQuick
import Merrowin.Window
import Merrowin

// The settings modal: owns the dialog's own flags (they outlive the dialog)
// and its five callbacks, and creates the dialog while
// MainWindow.settings_modal_open. The other settings values are the window's
// (MainWindow.settings_*, MainWindow.*_token_*). Draws nothing itself. UI thread.
SettingsModalBase {
    id: host
    objectName: "SettingsModal"

    Loader {
        anchors.fill: parent
        active: MainWindow.settings_modal_open
        // The focused item went with the dialog: the keys go home.
        onActiveChanged: if (!active) MainWindow.reset_focus_from_ui()
        sourceComponent: SettingsDialogScope { modal: host }
    }
}
