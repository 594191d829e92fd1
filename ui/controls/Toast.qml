import QtQuick
import Merrowin.Window
import Merrowin

// The window's one-line message near the bottom centre: blue, or orange for a
// warning, with an "Undo" button while the message offers one. The window
// places and sizes it from the toast properties and removes it when
// `toast_visible` turns false; the toast itself hides nothing.
Item {
    id: toast
    objectName: "Toast"

    Rectangle {
        objectName: "ToastBox"
        width: toast.width
        height: 32
        radius: 16
        color: MainWindow.toast_is_warning ? Theme.toast_warning : Theme.toast_info

        // Each face is sized by its loader, which the toast's width reaches.
        Loader {
            width: toast.width
            height: 32
            active: !MainWindow.toast_has_undo
            sourceComponent: Text {
                objectName: "ToastMessage"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.text_on_accent
                text: MainWindow.toast_message
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            width: toast.width
            height: 32
            active: MainWindow.toast_has_undo
            sourceComponent: Item {
                id: undoFace
                objectName: "UndoToast"

                Text {
                    objectName: "UndoToastMessage"
                    x: 12
                    y: 4
                    width: undoFace.width - 78
                    height: 24
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Theme.text_on_accent
                    text: MainWindow.toast_message
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    objectName: "UndoButton"
                    x: undoFace.width - 58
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
