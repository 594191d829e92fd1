import QtQuick
import Merrowin.Window
import Merrowin

// The recipient picker's frame: scrim, Escape scope, click-outside area and
// the box with its title row and either the recipient list or the create form.
Item {
    id: overlay
    objectName: "RecipientPickerOverlay"

    width: 1200
    height: 760
    visible: WindowState.picker_open
    enabled: WindowState.picker_open
    // The list face while it is made (a Loader hands its item over as an
    // Item, so it is cast to the face it makes).
    readonly property RecipientPickerDialog list_face: listFace.item as RecipientPickerDialog

    // Escape anywhere in the picker is its close button; Return is "Create &
    // Assign" on the create face and nothing on the list.
    function cancel() { WindowState.dismiss_picker() }
    function accept() {
        if (WindowState.picker_create_mode)
            WindowState.picker_create_and_assign()
    }

    // Every opening starts fresh (empty search, the list, no typed name), so
    // the search text always matches the rows the application just listed.
    // On closing, the keys go back to the window's key handler.
    onVisibleChanged: {
        if (visible)
            start_fresh()
        else
            WindowState.focus_key_handler()
    }
    // Made at its first opening, it starts shown.
    Component.onCompleted: if (visible) start_fresh()
    function start_fresh() {
        WindowState.clear_picker()
        overlay.list_face.show_fresh()
        shown_once = true
    }
    // Set at the first fresh start, after the list face's first making.
    property bool shown_once: false

    Rectangle {
        objectName: "RecipientPickerFrame"
        anchors.fill: parent
        color: Theme.backdrop

        FocusScope {
            objectName: "picker-key-handler"
            anchors.fill: parent
            enabled: WindowState.picker_open
            // No tab stop: it draws nothing, so a stop here would be unseen.
            activeFocusOnTab: false
            Keys.onPressed: (event) => {
                event.accepted = MainWindow.picker_key_closes(event.key, event.text)
                if (event.accepted)
                    WindowState.dismiss_picker()
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: WindowState.dismiss_picker()
        }

        Rectangle {
            objectName: "PickerBox"
            x: 400; y: 140; width: 400; height: 480
            color: Theme.surface
            radius: 8

            // Swallows clicks inside the box so they do not close the picker.
            MouseArea { anchors.fill: parent }

            Item {
                objectName: "PickerTitleRow"
                x: 16; y: 16; width: 368; height: 24

                Text {
                    objectName: "PickerTitle"
                    width: parent.width - 8 - 24
                    height: parent.height
                    text: "Pick Recipient for " + MainWindow.picker_card_name
                    color: Theme.text_on_accent
                    font.pixelSize: 18
                    font.weight: 600
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Rectangle {
                    objectName: "PickerCloseButton"
                    x: parent.width - 24
                    width: 24; height: 24
                    radius: 12
                    color: closeTouch.containsMouse ? Theme.hover : "transparent"

                    Text {
                        anchors.fill: parent
                        text: "x"
                        color: Theme.text_secondary
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    MouseArea {
                        id: closeTouch
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: WindowState.dismiss_picker()
                    }
                }
            }

            // The picker column: below the title row, 12 apart, 16 from the bottom.
            Loader {
                id: listFace
                x: 16; y: 52; width: 368; height: 412
                active: !WindowState.picker_create_mode
                // Made anew while the picker shows: back from the create face.
                sourceComponent: RecipientPickerDialog {
                    back_from_create: overlay.shown_once
                }
            }
            Loader {
                x: 16; y: 52; width: 368; height: 412
                active: WindowState.picker_create_mode
                sourceComponent: CreateRecipientForm {}
            }
        }
    }
}
