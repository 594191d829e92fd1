import QtQuick
import Merrowin

// One glyph tab of the view-mode strip, drawn from its row of the strip's
// `tabs`; a click raises `chosen`, which the strip reports. While hovered it
// shows its label box to the right of the strip, over the board.
Rectangle {
    id: tab
    required property var modelData
    required property int index
    // Whether it is the window's mode, and whether that mode is shown
    // brighter.
    required property bool active
    required property bool hint_visible
    signal chosen()
    readonly property bool hovered: touch.containsMouse
    objectName: "ModeTab" + index
    y: 4 + 44 * index
    width: 48
    height: 40
    color: !active ? Theme.transparent : (tab.hint_visible ? Theme.tab_hint : Theme.tab_active)
    Behavior on color {
        ColorAnimation {
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Loader {
        active: tab.active
        sourceComponent: Rectangle {
            objectName: tab.modelData.indicator
            width: 3
            height: 40
            color: Theme.accent
        }
    }
    Text {
        objectName: "ModeTabGlyph" + tab.index
        x: (48 - width) / 2
        height: 40
        text: tab.modelData.glyph
        font.pixelSize: 13
        font.weight: Font.Bold
        color: tab.active ? Theme.text_on_accent : Theme.text_secondary
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.chosen()
    }
    // Outside the tab's own box: moving onto the label ends the hover.
    Loader {
        x: 52
        y: 10
        active: tab.hovered
        sourceComponent: Rectangle {
            objectName: tab.modelData.label
            width: tab.modelData.width
            height: 24
            color: Theme.raised
            border.width: 1
            border.color: Theme.accent
            radius: 4

            Text {
                width: parent.width
                height: 24
                text: tab.modelData.text
                font.pixelSize: 11
                color: Theme.text_primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
