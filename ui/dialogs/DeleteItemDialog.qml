import QtQuick
import Merrowin.Window
import Merrowin

// Asks before an item is taken off a card, while `delete_modal_open`. "OK"
// closes it and then confirms the card and item it was opened for;
// "Cancel", Escape and any click away from the two buttons, on the panel
// too, only close it; Return is "OK".
Item {
    id: deleteDialog
    objectName: "DeleteItemDialog"
    width: 1200
    height: 760

    // "Cancel", Escape and every click but "OK".
    function cancel() { MainWindow.delete_modal_open = false }
    // The dialog opens with the ring on "OK", which Return presses.
    readonly property Item initial_focus: confirmRing
    // "OK" and Return. The application follows the card and item by the keys
    // it recorded when it opened the dialog, wherever the board has moved
    // them since.
    function accept() {
        const card = MainWindow.delete_modal_card_index
        const item = MainWindow.delete_modal_item_index
        MainWindow.delete_modal_open = false
        MainWindow.raise_delete_modal_confirmed(card, item)
    }

    Rectangle {
        objectName: "delete-backdrop"
        width: 1200
        height: 760
        color: Theme.backdrop_strong

        MouseArea {
            objectName: "delete-backdrop-touch"
            anchors.fill: parent
            onClicked: deleteDialog.cancel()
        }

        Rectangle {
            objectName: "delete-panel"
            x: 430
            y: 280
            width: 340
            height: 200
            color: Theme.surface
            border.width: 1
            border.color: Theme.dialog_divider
            radius: 8

            // Centred in the panel between its 16 px paddings.
            Column {
                objectName: "delete-panel-layout"
                x: 16
                y: 16 + Math.max(0, (168 - implicitHeight) / 2)
                width: 308
                spacing: 8

                // One line that never runs past the panel: a long product
                // name ends in an ellipsis, and the pointer on it shows it
                // whole.
                TipText {
                    objectName: "delete-title"
                    width: 308
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 13
                    font.weight: 700
                    color: Theme.text_primary
                    text: MainWindow.delete_modal_title
                }
                Loader {
                    visible: active
                    active: MainWindow.delete_modal_unit_serial !== ""
                    sourceComponent: DeleteDialogLine {
                        objectName: "DeleteDialogDetailLine"
                        color: Theme.text_secondary
                        text: MainWindow.delete_modal_unit_serial
                    }
                }
                Loader {
                    visible: active
                    active: MainWindow.delete_modal_assigned_to !== ""
                    sourceComponent: DeleteDialogLine {
                        objectName: "AssignedToLine"
                        color: Theme.text_body
                        text: "Assigned to: " + MainWindow.delete_modal_assigned_to
                    }
                }
                Item {
                    objectName: "delete-spacer"
                    width: 308
                    height: 4
                }
                Text {
                    objectName: "delete-message"
                    width: 308
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: Theme.text_primary
                    text: MainWindow.delete_modal_unit_serial !== ""
                          ? "Currently not assigned to " + MainWindow.delete_modal_card_name + ".\n\nDelete from this card?"
                          : "Delete from " + MainWindow.delete_modal_card_name + "?"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    objectName: "delete-button-row"
                    width: 308
                    height: 32

                    Rectangle {
                        objectName: "delete-confirm-button"
                        x: 68
                        width: 80
                        height: 32
                        radius: 4
                        color: confirmTouch.containsMouse ? Theme.delete_confirm_hover : Theme.delete_confirm

                        MouseArea {
                            id: confirmTouch
                            objectName: "delete-confirm-touch"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: deleteDialog.accept()
                        }
                        FocusRing {
                            id: confirmRing
                            objectName: "delete-confirm-focus"
                            onPressed: deleteDialog.accept()
                        }
                        Text {
                            objectName: "delete-confirm-label"
                            anchors.fill: parent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 12
                            color: Theme.text_on_accent
                            text: "OK"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Rectangle {
                        objectName: "delete-cancel-button"
                        x: 160
                        width: 80
                        height: 32
                        radius: 4
                        border.width: 1
                        border.color: Theme.dialog_divider
                        color: cancelTouch.containsMouse ? Theme.raised : Theme.transparent

                        MouseArea {
                            id: cancelTouch
                            objectName: "delete-cancel-touch"
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: deleteDialog.cancel()
                        }
                        FocusRing {
                            objectName: "delete-cancel-focus"
                            onPressed: deleteDialog.cancel()
                        }
                        Text {
                            objectName: "delete-cancel-label"
                            anchors.fill: parent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 12
                            color: Theme.text_primary
                            text: "Cancel"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }
    }
}
