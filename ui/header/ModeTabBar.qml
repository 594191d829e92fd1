import QtQuick
import Merrowin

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
        delegate: ModeTab {}
        // A repeater's delegate has no attached view to read the strip
        // from, so each tab is bound to it here, outside its component.
        onItemAdded: (index, item) => {
            const tab = item as ModeTab
            tab.active = Qt.binding(() => strip.active_index === index)
            tab.hint_visible = Qt.binding(() => strip.mode_hint_visible)
            tab.chosen.connect(() => strip.tab_clicked(index))
            tab.animated = true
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
        // Shown while its tab is hovered, which the strip's other repeater
        // holds; bound here, outside the slot's component.
        onItemAdded: (index, item) => {
            (item as Loader).active = Qt.binding(() => tabRepeater.count > index
                                                  && (tabRepeater.itemAt(index) as ModeTab).hovered)
        }
    }
}
