import QtQuick
import Merrowin.Window

// The window handed to a function, which calls a misspelt callback on it
// under the parameter's name.
Item {
    function refresh(index) {
        refresh_through(MainWindow, index)
    }
    function refresh_through(window, index) {
        window.raise_card_refrsh(index)
    }
}
