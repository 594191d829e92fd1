import QtQuick
import Merrowin

// A separator line between groups of a card's action menu.
Item {
    width: 152
    height: 11

    Rectangle {
        y: 5
        width: parent.width
        height: 1
        color: Theme.border
    }
}
