import QtQuick
import Merrowin

// The window's own state held under another name, assigned after the name
// is declared, and a misspelt member set through it.
Item {
    function clear_search() {
        let state
        state = WindowState
        state.picker_serch_text = ""
    }
}
