import QtQuick
import Merrowin

// The "Also unassign from card" check box of the unit state dialog. Only the
// box itself toggles; the tick is the dialog's `unassign_ticked`, which the
// dialog binds to `ticked` and flips on `toggled`.
Item {
    id: option
    objectName: "unassign-row"
    required property bool ticked
    signal toggled()
    height: 28

    Rectangle {
        objectName: "unassign-box"
        y: 5
        width: 18
        height: 18
        radius: 3
        border.width: 1
        border.color: Theme.border
        color: option.ticked ? Theme.accent : Theme.transparent

        MouseArea {
            objectName: "unassign-touch"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: option.toggled()
        }
        FocusRing {
            objectName: "unassign-focus"
            onPressed: option.toggled()
        }
        Loader {
            anchors.centerIn: parent
            active: option.ticked
            sourceComponent: Text {
                objectName: "unassign-mark"
                font.pixelSize: 12
                color: Theme.text_on_accent
                text: "\u2022"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Text {
        objectName: "unassign-label"
        x: 26
        width: option.width - 26
        height: 28
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: Theme.text_body
        text: "Also unassign from card"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
