import QtQuick
import Merrowin

// One glyph tab of the view-mode strip, drawn from its row of the strip's
// `tabs`; a click raises `chosen`, which the strip reports.
Rectangle {
    id: tab
    required property var modelData
    required property int index
    // Whether it is the window's mode, and whether that mode is shown
    // brighter, bound by the strip that makes the tab.
    property bool active: false
    property bool hint_visible: false
    // Off until the strip has bound the tab, so a tab made active shows so
    // at once rather than fading in.
    property bool animated: false
    signal chosen()
    readonly property bool hovered: touch.containsMouse
    objectName: "ModeTab" + index
    y: 4 + 44 * index
    width: 48
    height: 40
    color: !active ? Theme.transparent : (tab.hint_visible ? Theme.tab_hint : Theme.tab_active)
    Behavior on color {
        enabled: tab.animated
        ColorAnimation {
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Loader {
        id: indicator
        active: tab.active
        sourceComponent: Rectangle {
            width: 3
            height: 40
            color: Theme.accent
        }
    }
    // Named from outside the indicator's component.
    Binding { target: indicator.item; property: "objectName"; value: tab.modelData.indicator }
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
}
