import QtQuick
import Merrowin

// One state button of the unit state dialog: a full-width bar that turns
// into one solid block of its border colour under the pointer. Its element
// names start with `name` ("returned-button", "returned-label", …).
Rectangle {
    id: button
    required property string name
    required property string text
    required property color idle_color
    required property color hover_color
    signal clicked()

    objectName: name + "-button"
    height: 40
    radius: 6
    border.width: 1
    border.color: hover_color
    color: touch.containsMouse ? hover_color : idle_color

    Text {
        objectName: button.name + "-label"
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        color: Theme.text_on_accent
        text: button.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: touch
        objectName: button.name + "-touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusRing {
        objectName: button.name + "-focus"
        onPressed: button.clicked()
    }
}
