import QtQuick
import Merrowin.Window
import Merrowin

// The window's message near the bottom centre: blue, or orange for a
// warning, with an "Undo" button while the message offers one. One line high
// for a short message; a longer one wraps, up to `max_lines` lines, so a
// failure's cause is read whole. The window places it by its bottom edge and
// sets its width from the toast properties, and removes it when
// `toast_visible` turns false; the toast itself hides nothing.
Item {
    id: toast
    objectName: "Toast"
    readonly property int max_lines: 4

    height: box.height

    Rectangle {
        id: box
        objectName: "ToastBox"
        width: toast.width
        height: Math.max(32, plainFace.active ? plainFace.implicitHeight : 0,
                         undoFace.active ? undoFace.implicitHeight : 0)
        radius: 16
        color: MainWindow.toast_is_warning ? Theme.toast_warning : Theme.toast_info

        // Each face is as wide as its loader, which the toast's width
        // reaches, and as high as its message needs.
        Loader {
            id: plainFace
            width: toast.width
            active: !MainWindow.toast_has_undo
            sourceComponent: Text {
                objectName: "ToastMessage"
                // Its own height: a wrapped text set to another height cuts
                // its lines to it.
                height: Math.max(32, implicitHeight)
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: toast.max_lines
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.text_on_accent
                text: MainWindow.toast_message
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            id: undoFace
            width: toast.width
            height: box.height
            active: MainWindow.toast_has_undo
            sourceComponent: Item {
                id: undoItem
                objectName: "UndoToast"
                implicitHeight: undoMessage.height + 8

                Text {
                    id: undoMessage
                    objectName: "UndoToastMessage"
                    x: 12
                    y: 4
                    width: undoItem.width - 78
                    height: Math.max(24, implicitHeight)
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: toast.max_lines
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.text_on_accent
                    text: MainWindow.toast_message
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    objectName: "UndoButton"
                    x: undoItem.width - 58
                    y: 4
                    width: 46
                    height: 22
                    radius: 11
                    color: Theme.toast_undo_fill

                    Text {
                        anchors.centerIn: parent
                        font.pixelSize: 11
                        color: Theme.text_on_accent
                        text: "Undo"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: MainWindow.raise_toast_undo()
                    }
                }
            }
        }
    }
}
