import QtQuick

// The header's refresh-all button; ignores clicks while a refresh runs.
Rectangle {
    objectName: "RefreshAllButton"
    width: 126
    height: 32
    radius: 16
    color: mw.refresh_all_disabled ? Theme.accent_disabled : Theme.accent

    Text {
        anchors.fill: parent
        text: mw.refresh_all_label
        color: Theme.text_on_accent
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: mw.refresh_all_label
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: mw.refresh_all_disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!mw.refresh_all_disabled)
                mw.raise_refresh_all_clicked()
        }
    }
}
