import QtQuick
import Merrowin.Window
import Merrowin

// The message that stands in an empty board: why there is nothing to show,
// the filters when they hide every card, else the connection status. The board creates it while it has no cards, no
// search text and no option grid, and centres it on its content.
Rectangle {
    objectName: "BoardEmptyState"
    // The board's loader gives it the board's size.
    color: Theme.transparent

    Text {
        objectName: "BoardEmptyMessage"
        width: parent.width
        height: parent.height
        font.pixelSize: 13
        color: Theme.text_muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: BoardCards.empty_message(MainWindow.filters_hide_all_cards, MainWindow.connection_status)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
