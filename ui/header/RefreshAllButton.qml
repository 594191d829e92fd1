import QtQuick
import Merrowin.Window
import Merrowin

// The header's refresh-all button; ignores clicks while a refresh runs.
Rectangle {
    objectName: "RefreshAllButton"
    width: 126
    height: 32
    radius: 16
    color: MainWindow.refresh_all_disabled ? Theme.accent_disabled : Theme.accent

    Text {
        anchors.fill: parent
        text: MainWindow.refresh_all_label
        color: Theme.text_on_accent
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: MainWindow.refresh_all_label
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: MainWindow.refresh_all_disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            if (!MainWindow.refresh_all_disabled)
                MainWindow.raise_refresh_all_clicked()
        }
    }
}
