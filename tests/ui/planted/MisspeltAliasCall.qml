import QtQuick
import Merrowin.Window

// A window callback misspelt in a handler, called through an alias of the
// window.
Item {
    signal confirm(string serial)
    onConfirm: (serial) => {
        const window = MainWindow
        window.state_modal_visible = false
        window.raise_delete_modal_confirmd(0, 0)
    }
}
