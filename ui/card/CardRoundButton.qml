import QtQuick
import Merrowin

// One of the two small round buttons at a card's top right ("i" and "...").
// Its colours follow the pointer; `warning` gives the brown, orange-rimmed
// look of a card whose last refresh failed.
Rectangle {
    id: button
    property string label: ""
    property bool label_italic: false
    property color label_color: Theme.text_secondary
    property bool warning: false
    readonly property bool hovered: area.containsMouse
    signal clicked()

    width: 20
    height: 20
    radius: 10
    border.width: 1
    color: warning ? (hovered ? Theme.warning_fill_hover : Theme.warning_fill) : (hovered ? Theme.hover : Theme.transparent)
    border.color: warning ? Theme.warning : (hovered ? Theme.text_secondary : Theme.border)

    Text {
        width: 20
        height: 20
        font.pixelSize: 12
        font.italic: button.label_italic
        color: button.label_color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.label
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area
        width: 20
        height: 20
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
