import QtQuick
import Merrowin

// "Change state": asks for the state dialog of the selected unit. The
// selection stays as it is.
Rectangle {
    id: button
    objectName: "ChangeStateButton"
    required property ProductDetailBase detail

    radius: 4
    border.width: 1
    border.color: Theme.accent
    color: touch.containsMouse ? Theme.accent_hover : Theme.accent_disabled

    MouseArea {
        id: touch
        objectName: "change-state-touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.detail.request_state_change(button.detail.product_id, button.detail.selected_serial)
    }
    Text {
        objectName: "change-state-text"
        anchors.fill: parent
        text: "Change state"
        color: Theme.text_on_accent
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
