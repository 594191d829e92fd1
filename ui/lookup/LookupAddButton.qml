import QtQuick
import Merrowin

// The lookup's small "+" button: 24 × 24, outlined, filled with the accent
// under the pointer. Raises `clicked`.
Rectangle {
    id: button
    signal clicked()
    readonly property bool hovered: area.containsMouse
    width: 24
    height: 24
    radius: 4
    border.width: 1
    border.color: hovered ? Theme.accent : Theme.hover
    color: hovered ? Theme.accent : Theme.transparent

    Text {
        anchors.centerIn: parent
        text: "+"
        color: button.hovered ? Theme.text_on_accent : Theme.accent
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area
        objectName: button.objectName + "-area"
        anchors.fill: parent
        // Hover ends as the kept dialog hides (ProductLookupDialog).
        hoverEnabled: visible
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
