import QtQuick
import Merrowin

// The sign at one edge of a row that scrolls sideways, shown while more of
// the row lies beyond that edge: the row fades out under an arrow, and a
// click on the arrow asks to scroll that way (`clicked`), so something cut
// at the edge never looks like the last of the row. When the edge reaches
// the end the sign goes, but its place keeps taking clicks, and doing
// nothing with them, for half a second: the second click of a quick pair
// never lands on whatever the sign uncovered.
Rectangle {
    id: sign
    // The left edge's sign; else the right edge's.
    property bool leading: false
    // More of the row lies beyond this edge.
    required property bool more
    // What lies behind the row, which the row fades into.
    property color fade_color: Theme.window_bg
    signal clicked()

    width: 40
    visible: more || lingering.running
    opacity: more ? 1 : 0
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop {
            position: sign.leading ? 1 : 0
            color: Qt.rgba(sign.fade_color.r, sign.fade_color.g, sign.fade_color.b, 0)
        }
        GradientStop { position: 0.5; color: sign.fade_color }
    }
    onMoreChanged: if (!more) lingering.restart()

    Timer {
        id: lingering
        interval: 500
    }
    Text {
        objectName: sign.objectName + "-arrow"
        x: sign.leading ? 4 : sign.width - width - 6
        width: implicitWidth
        height: sign.height
        verticalAlignment: Text.AlignVCenter
        text: sign.leading ? "\u2039" : "\u203a"
        font.pixelSize: 18
        color: Theme.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: sign.more ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (sign.more) sign.clicked()
    }
}
