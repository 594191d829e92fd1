import QtQuick
import Merrowin

// The view-mode strip at the window's left edge: four glyph tabs in view-mode
// order. It draws the mode the window gives it (`active_index`, brighter while
// `mode_hint_visible`) and only reports clicks; the hovered tab draws its
// label box to the right of the strip, over the board.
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
        model: strip.tabs
        delegate: ModeTab {
            active: strip.active_index === index
            hint_visible: strip.mode_hint_visible
            onChosen: strip.tab_clicked(index)
        }
    }
}
