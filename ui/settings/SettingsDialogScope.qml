import QtQuick
import Merrowin

// The settings dialog in the key scope that holds the keyboard while it is
// open. The settings modal makes it from this file, so the modal fills
// `modal` as the scope is made and the dialog never goes without it.
ModalKeyScope {
    id: scope
    required property SettingsModalBase modal

    SettingsDialog {
        anchors.fill: parent
        modal: scope.modal
    }
}
