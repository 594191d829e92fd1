import QtQuick
import Merrowin.Window
import Merrowin

// A card tile's handler of a signal it does not have.
Item {
    CardTile {
        card_index: 0
        row: null
        onArchivx: (key) => MainWindow.raise_card_archive(0, key)
    }
}
