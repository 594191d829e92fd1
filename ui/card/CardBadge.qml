import QtQuick
import Merrowin

// A fixed-size pill with one centred line of text, laid over a card: the
// stale badge, and the retry button when `clickable`.
Rectangle {
    id: badge
    property string text: ""
    property color text_color: Theme.warning
    property bool clickable: false
    signal clicked()

    height: 18
    radius: 9

    Text {
        width: badge.width
        height: badge.height
        font.pixelSize: 11
        color: badge.text_color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: badge.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        width: badge.width
        height: badge.height
        active: badge.clickable
        sourceComponent: MouseArea {
            cursorShape: Qt.PointingHandCursor
            onClicked: badge.clicked()
        }
    }
}
