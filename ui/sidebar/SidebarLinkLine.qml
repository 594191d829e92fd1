import QtQuick
import Merrowin

// A link of the recipient sidebar: its text at the left of an 18 px line
// that is clickable over its whole width. Only the cursor shows the pointer.
Item {
    id: line
    property string text: ""
    signal clicked()

    height: 18

    SidebarText {
        objectName: line.objectName + "-text"
        y: (18 - height) / 2
        font.pixelSize: 12
        color: Theme.accent
        verticalAlignment: Text.AlignVCenter
        text: line.text
    }
    MouseArea {
        objectName: line.objectName + "-area"
        width: line.width
        height: 18
        cursorShape: Qt.PointingHandCursor
        onClicked: line.clicked()
    }
}
