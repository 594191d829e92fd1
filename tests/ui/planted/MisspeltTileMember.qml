import QtQuick
import Merrowin

// A card tile's part that sets and calls members its tile does not have, in
// a function's body: qmllint leaves an assignment unchecked and stops there,
// and the engine looks only when the function runs.
Item {
    required property CardTileBase tile
    function reopen_menu(key) {
        tile.card_kye = key
        tile.raise_menu_actoin()
    }
}
