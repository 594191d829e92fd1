import QtQuick
import Merrowin.Window
import Merrowin

// The question before a unit held by another card moves to this one: the
// dialog's `lookup_move_prompt_message` with "Move it" and "Keep Here", over
// the top of the result list. Both buttons are tab stops; the question opens
// on "Keep Here", so a second Return never moves a unit by accident.
Rectangle {
    id: bar
    objectName: "MoveUnitChoice"
    required property ProductLookupDialogBase dialog
    width: 432
    height: 80
    radius: 8
    color: Theme.raised
    border.width: 1
    border.color: Theme.warning

    Component.onCompleted: keepFocus.forceActiveFocus()
    // The bar goes with the flag: ask for the search's focus first.
    function keep_here() {
        dialog.focus_search_input()
        MainWindow.lookup_move_prompt_open = false
    }

    Text {
        objectName: "MoveUnitQuestion"
        x: 8; y: 4; width: 252; height: 52
        text: bar.dialog.lookup_move_prompt_message
        color: Theme.warning
        font.pixelSize: 11
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "MoveItButton"
        x: 264; y: 28; width: 72; height: 24
        radius: 4
        color: moveArea.containsMouse ? Theme.warning : Theme.accent_disabled
        MouseArea {
            id: moveArea
            objectName: "MoveItArea"
            anchors.fill: parent
            // Hover ends as the kept dialog hides (ProductLookupDialog).
            hoverEnabled: visible
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.dialog.move_unit()
        }
        FocusRing {
            objectName: "MoveItButton-focus"
            onPressed: bar.dialog.move_unit()
        }
        Text {
            anchors.fill: parent
            text: "Move it"
            color: Theme.text_on_accent
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Rectangle {
        objectName: "KeepHereButton"
        x: 344; y: 28; width: 72; height: 24
        radius: 4
        border.width: 1
        border.color: Theme.hover
        color: keepArea.containsMouse ? Theme.raised : Theme.transparent
        MouseArea {
            id: keepArea
            objectName: "KeepHereArea"
            anchors.fill: parent
            // Hover ends as the kept dialog hides (ProductLookupDialog).
            hoverEnabled: visible
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.keep_here()
        }
        FocusRing {
            id: keepFocus
            objectName: "KeepHereButton-focus"
            onPressed: bar.keep_here()
        }
        Text {
            anchors.fill: parent
            text: "Keep Here"
            color: Theme.text_secondary
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
