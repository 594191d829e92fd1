import QtQuick

// The "Settings" pill at the start of the header's status row.
Rectangle {
    objectName: "SettingsButton"
    width: 52
    height: 18
    radius: 9
    color: touch.containsMouse ? "#2d3348" : "#1e2235"

    Text {
        anchors.centerIn: parent
        text: "Settings"
        font.pixelSize: 11
        color: touch.containsMouse ? "#c0c8da" : "#6b7590"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: mw.raise_settings_clicked()
    }
}
