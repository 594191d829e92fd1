import QtQuick
import Merrowin

// The status filter chips along the bottom of the window: one chip per row of
// `chips`, in a row that scrolls sideways when it is wider than the bar. An
// edge with chips beyond it fades out under an arrow, which scrolls that way
// when clicked, so a chip cut at the edge never looks like the last one. The
// bar keeps no selection: a click only reports the chip's row index, and the
// chips restyle when the application rewrites their rows.
Rectangle {
    id: bar
    objectName: "StatusChipBar"
    height: 36
    color: Theme.window_bg

    property var chips: null
    signal chip_clicked(int index)

    readonly property real scroll_end: Math.max(0, viewport.contentWidth - viewport.width)
    function scroll_by(delta) {
        viewport.contentX = Math.max(0, Math.min(scroll_end, viewport.contentX + delta))
    }

    // The viewport takes only sideways wheels; most mice turn only the
    // vertical one, so that scrolls the row too, 60 px a notch.
    WheelHandler {
        onWheel: (event) => {
            bar.scroll_by(-event.angleDelta.y / 2)
        }
    }

    Flickable {
        id: viewport
        objectName: "StatusChipViewport"
        width: bar.width
        height: 36
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(bar.width, chipRow.width + 16)
        contentHeight: 36

        Row {
            id: chipRow
            objectName: "StatusChipRow"
            x: 8
            y: 5
            spacing: 6

            Repeater {
                model: bar.chips
                delegate: StatusChipItem {
                    onClicked: (index) => bar.chip_clicked(index)
                }
            }
        }
    }

    ScrollEdgeSign {
        objectName: "StatusChipMoreBefore"
        leading: true
        height: 36
        more: viewport.contentX > 0.5
        onClicked: bar.scroll_by(-bar.width / 2)
    }
    ScrollEdgeSign {
        objectName: "StatusChipMoreAfter"
        x: bar.width - width
        height: 36
        more: viewport.contentX < bar.scroll_end - 0.5
        onClicked: bar.scroll_by(bar.width / 2)
    }
}
