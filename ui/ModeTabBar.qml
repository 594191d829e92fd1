import QtQuick

// The view-mode tabs at the window's left edge (search and filter bar).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "ModeTabBar"
    property int active_index: 0
    property bool mode_hint_visible: false
    signal tab_clicked(int index)
}
