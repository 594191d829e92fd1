import QtQuick
import Merrowin.Window
import Merrowin

// The footer under the board that counts the archived cards the board hides,
// with a "Show" button that asks for them. The window creates it while that
// count is above 0 and the current view hides archived cards.
Rectangle {
    id: footer
    objectName: "ArchivedHiddenFooter"

    width: 1128
    height: 28
    color: Theme.transparent

    // Text and button side by side, 8 apart, centred as a pair.
    readonly property real pair_width: countText.implicitWidth + 8 + 44
    readonly property real pair_x: (width - pair_width) / 2

    // The pair's own background in the board's colour, so nothing that runs
    // under the footer shows through its text; it stays clear of the side
    // panels, which reach down beside it.
    Rectangle {
        objectName: "ArchivedHiddenBackground"
        x: footer.pair_x - 12
        width: footer.pair_width + 24
        height: 28
        radius: 14
        color: Theme.board_bg
    }

    Text {
        id: countText
        objectName: "ArchivedHiddenCount"
        x: footer.pair_x
        y: 6
        width: implicitWidth
        height: 22
        font.pixelSize: 12
        color: Theme.text_muted
        verticalAlignment: Text.AlignVCenter
        text: MainWindow.hidden_archived_count + " archived results hidden"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "ArchivedShowButton"
        x: footer.pair_x + countText.implicitWidth + 8
        y: 6
        width: 44
        height: 20
        radius: 10
        color: showArea.containsMouse ? Theme.accent_pressed : Theme.raised

        Text {
            width: 44
            height: 20
            font.pixelSize: 11
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "Show"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: showArea
            width: 44
            height: 20
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: MainWindow.raise_toggle_show_archived()
        }
    }
}
