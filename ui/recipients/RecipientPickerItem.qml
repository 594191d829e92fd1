import QtQuick
import Merrowin

// One candidate row of the recipient picker: its label on one line, a hover
// fill, and a click that picks the row's recipient for the picker's card.
// The list's current row carries a ring while the list has the keys.
Rectangle {
    id: item
    objectName: "RecipientPickerItem"
    required property string label
    required property string recipient_id

    height: 36
    radius: 4
    color: touch.containsMouse ? Theme.raised : Theme.transparent

    Text {
        objectName: "RecipientPickerItemLabel"
        x: 8
        width: item.width - 16
        height: 36
        text: item.label
        color: Theme.text_primary
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The row Return picks, while the list has the keys.
    Rectangle {
        objectName: "RecipientPickerItemMark"
        anchors.fill: parent
        visible: item.ListView.isCurrentItem && (item.ListView.view?.activeFocus ?? false)
        radius: 4
        color: Theme.transparent
        border.width: 2
        border.color: Theme.accent
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: WindowState.picker_row_clicked(item.recipient_id)
    }
}
