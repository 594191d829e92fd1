import QtQuick
import Merrowin

// One row of the add-product suggestions: the label on a background that
// lights up under the pointer; a click anywhere on the row raises `chosen`
// with the row's value, not its label.
Rectangle {
    id: row
    objectName: "AddProductSuggestionItem"
    required property var modelData
    required property int index
    property bool rounded: false
    readonly property bool hovered: touch.containsMouse
    signal chosen(string value)

    height: 28
    radius: rounded ? 4 : 0
    color: hovered ? Theme.secondary_fill : Theme.transparent

    Text {
        objectName: "add-product-suggestion-label"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.modelData.label
        font.pixelSize: 12
        color: Theme.text_primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: touch
        objectName: "add-product-suggestion-touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen(row.modelData.value)
    }
}
