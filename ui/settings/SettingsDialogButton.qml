import QtQuick
import Merrowin

// A button of the settings dialog: a rounded face, a centred one-line label
// and a touch area over the whole face. The face follows the hover state
// only; pressing changes nothing.
Rectangle {
    id: button
    property string label: ""
    property color label_color: Theme.text_secondary
    property color idle_color: "transparent"
    property color hover_color: Theme.raised
    readonly property bool hovered: touch.containsMouse
    // The button's tab stop, for a dialog that opens on it.
    readonly property Item ring: focusRing
    signal clicked()

    radius: 6
    border.width: 1
    border.color: Theme.hover
    color: hovered ? hover_color : idle_color

    Text {
        anchors.fill: parent
        text: button.label
        color: button.label_color
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusRing {
        id: focusRing
        objectName: button.objectName + "-focus"
        onPressed: button.clicked()
    }
}
