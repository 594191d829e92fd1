import QtQuick

// The view-mode strip at the window's left edge: four glyph tabs in view-mode
// order. It draws the mode the window gives it (`active_index`, brighter while
// `mode_hint_visible`) and only reports clicks; the hovered tab's label box is
// drawn to the right of the strip, over the board.
Rectangle {
    id: strip
    objectName: "ModeTabBar"
    width: 48
    color: Theme.window_bg

    property int active_index: 0
    property bool mode_hint_visible: false
    signal tab_clicked(int index)

    readonly property var tabs: [
        { glyph: "\u25CF", indicator: "StatusUpdatedTabIndicator", label: "StatusUpdatedTabLabel", text: "Status Updated", width: 110 },
        { glyph: "\u25B6", indicator: "ShipDateTabIndicator", label: "ShipDateTabLabel", text: "Ship Date", width: 90 },
        { glyph: "\u{1F464}", indicator: "RecipientTabIndicator", label: "RecipientTabLabel", text: "Recipient", width: 90 },
        { glyph: "\u{1F4E6}", indicator: "ProductShippedTabIndicator", label: "ProductShippedTabLabel", text: "Product Shipped", width: 120 }
    ]

    Repeater {
        id: tabRepeater
        model: strip.tabs
        delegate: Rectangle {
            id: tab
            required property var modelData
            required property int index
            readonly property bool active: strip.active_index === index
            readonly property bool hovered: touch.containsMouse
            objectName: "ModeTab" + index
            y: 4 + 44 * index
            width: 48
            height: 40
            color: !active ? Theme.transparent : (strip.mode_hint_visible ? Theme.tab_hint : Theme.tab_active)
            Behavior on color {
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
                onClicked: strip.tab_clicked(tab.index)
            }
        }
    }

    Repeater {
        model: strip.tabs
        delegate: Loader {
            id: labelSlot
            required property var modelData
            required property int index
            x: 52
            y: 14 + 44 * labelSlot.index
            active: tabRepeater.count > labelSlot.index && tabRepeater.itemAt(labelSlot.index).hovered
            sourceComponent: Rectangle {
                id: labelBox
                property string label_text: ""
                height: 24
                color: Theme.raised
                border.width: 1
                border.color: Theme.accent
                radius: 4

                Text {
                    width: parent.width
                    height: 24
                    text: labelBox.label_text
                    font.pixelSize: 11
                    color: Theme.text_primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // The label box's name, width and text, handed over from
            // outside its component.
            Binding { target: labelSlot.item; property: "objectName"; value: labelSlot.modelData.label }
            Binding { target: labelSlot.item; property: "width"; value: labelSlot.modelData.width }
            Binding { target: labelSlot.item; property: "label_text"; value: labelSlot.modelData.text }
        }
    }
}
