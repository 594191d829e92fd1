import QtQuick
import Merrowin

// One entry of a card's action menu: a 28-high row whose background lights
// up under the pointer. A click, or Return while the keys mark it (its
// ring), closes the menu through the tile, then runs `action` (a callback of
// the card tile, or null for none) with the key of the menu's card. The
// menu moves the mark with Up and Down.
Rectangle {
    id: entry
    required property CardTileBase tile
    required property string card_key
    property string text: ""
    property color text_color: Theme.link
    property bool pointing: true
    property var action: null

    width: 152
    height: 28
    radius: 4
    color: area.containsMouse ? Theme.hover : Theme.transparent
    activeFocusOnTab: true
    border.width: activeFocus ? 2 : 0
    border.color: Theme.accent

    // The menu closes before the action runs: an action that moves the
    // card (Archive Now) may take the tile's menu, and this entry, away.
    function choose() {
        const action = entry.action
        const key = entry.card_key
        entry.tile.close_menu()
        if (action)
            action.call(null, key)
    }
    Keys.onReturnPressed: choose()
    Keys.onEnterPressed: choose()

    Text {
        x: 10
        y: (28 - height) / 2
        font.pixelSize: 12
        color: entry.text_color
        verticalAlignment: Text.AlignVCenter
        text: entry.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area
        width: entry.width
        height: 28
        hoverEnabled: true
        cursorShape: entry.pointing ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: entry.choose()
    }
}
