import QtQuick
import Merrowin.Window
import Merrowin

// The "Settings" pill at the start of the header's status row.
Rectangle {
    objectName: "SettingsButton"
    width: 52
    height: 18
    radius: 9
    color: touch.containsMouse ? Theme.raised : Theme.header_button

    Text {
        anchors.centerIn: parent
        text: "Settings"
        font.pixelSize: 11
        color: touch.containsMouse ? Theme.text_body : Theme.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: MainWindow.raise_settings_clicked()
    }
}
