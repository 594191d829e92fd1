import QtQuick
import Merrowin

// An entry of a card's action menu that is there only while it applies
// (`active`): absent, it has no item and no height, so the menu's column
// skips it. It carries what its `CardMenuEntry` shows and does.
Loader {
    id: slot
    required property CardTileBase tile
    required property string card_key
    property string entry_name: ""
    property string text: ""
    property color text_color: Theme.link
    property bool pointing: true
    property var action: null

    visible: active
    sourceComponent: CardMenuEntry {
        objectName: slot.entry_name
        tile: slot.tile
        card_key: slot.card_key
        text: slot.text
        text_color: slot.text_color
        pointing: slot.pointing
        action: slot.action
    }
}
