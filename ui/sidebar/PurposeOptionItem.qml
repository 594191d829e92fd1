import QtQuick
import Merrowin

// One row of the Purpose popup: the option's text; a click, or Return while
// the keys mark it (its ring), raises `chosen` with it, and the popup
// answers that through the sidebar.
Rectangle {
    id: option
    required property string modelData
    required property int index
    signal chosen(string purpose)
    objectName: "PurposeOptionItem"
    // Its column is as wide as the popup, and pads it by 4 on each side.
    width: parent.width - 8
    height: 28
    radius: 4
    color: optionArea.containsMouse ? Theme.hover : Theme.transparent
    activeFocusOnTab: true
    border.width: activeFocus ? 2 : 0
    border.color: Theme.accent
    Keys.onReturnPressed: option.chosen(option.modelData)
    Keys.onEnterPressed: option.chosen(option.modelData)

    SidebarText {
        objectName: "purpose-option-text"
        x: 10
        y: (28 - height) / 2
        font.pixelSize: 12
        color: Theme.text_primary
        verticalAlignment: Text.AlignVCenter
        text: option.modelData
    }
    MouseArea {
        id: optionArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: option.chosen(option.modelData)
    }
}
