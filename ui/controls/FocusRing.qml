import QtQuick
import Merrowin

// Makes the dialog button it lies in reachable from the keyboard: it is a
// stop of the tab order, draws a ring round the button while it has the
// focus, and Return, Enter or Space press the button (`pressed`). Every other
// key goes on to the dialog, so Escape still cancels.
Rectangle {
    id: ring
    signal pressed()

    anchors.fill: parent
    anchors.margins: -3
    radius: 7
    color: Theme.transparent
    border.width: 2
    border.color: activeFocus ? Theme.accent : Theme.transparent
    activeFocusOnTab: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            ring.pressed()
        }
    }
}
