import QtQuick
import Merrowin.Window
import Merrowin

// A window callback misspelt inside a handler's body.
Item {
    CardTile {
        card_index: 0
        row: null
        onArchive: (key) => MainWindow.raise_card_archiv(0, key)
    }
}
