import QtQuick
import Merrowin

// An entry of a card's action menu that is there only while it applies
// (`active`): absent, it has no item and no height, so the menu's column
// skips it. It carries what its `CardMenuEntry` shows and does, and hands
// that over from here, outside the entry's component, once it is made.
Loader {
    id: slot
    required property var tile
    required property string card_key
    property string entry_name: ""
    property string text: ""
    property color text_color: Theme.link
    property bool pointing: true
    property var action: null

    visible: active
    sourceComponent: CardMenuEntry {}

    Binding { target: slot.item; property: "objectName"; value: slot.entry_name }
    Binding { target: slot.item; property: "tile"; value: slot.tile }
    Binding { target: slot.item; property: "card_key"; value: slot.card_key }
    Binding { target: slot.item; property: "text"; value: slot.text }
    Binding { target: slot.item; property: "text_color"; value: slot.text_color }
    Binding { target: slot.item; property: "pointing"; value: slot.pointing }
    // A function cannot pass through a Binding, so the slot runs it itself.
    Connections {
        target: slot.item
        function onChosen() {
            if (slot.action)
                slot.action.call(null, slot.card_key)
        }
    }
}
