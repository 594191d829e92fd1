import QtQuick
import Merrowin.Window
import Merrowin

// The unit state dialog over the dimmed window, while `state_modal_visible`.
// It feeds the dialog from the state-modal properties and closes itself
// before it reports a chosen state, so the application's handler never has
// to close it. Cancel, the "x", a click outside the box and Escape only
// close it. It has no default state: Return presses the ringed button,
// "Cancel" as it opens.
Item {
    id: modal
    objectName: "UnitStateModal"
    width: 1200
    height: 760

    function cancel() { MainWindow.state_modal_visible = false }
    readonly property Item initial_focus: stateBox.cancel_ring

    Rectangle {
        objectName: "backdrop"
        width: 1200
        height: 760
        color: Theme.backdrop_strong

        MouseArea {
            objectName: "backdrop-touch"
            anchors.fill: parent
            onClicked: modal.cancel()
        }

        UnitStateDialog {
            id: stateBox
            x: 400
            y: 190
            width: 400
            // Taller only when its rows need more than 380.
            height: Math.max(380, implicitHeight)
            serial: MainWindow.state_modal_serial
            current_state: MainWindow.state_modal_current_state
            unit_assigned: MainWindow.state_modal_unit_assigned
            offer_unassign: MainWindow.state_modal_offer_unassign
            onCancel: modal.cancel()
            onConfirm: (serial, state, unassign) => {
                MainWindow.state_modal_visible = false
                MainWindow.raise_state_modal_confirmed(serial, state, unassign)
            }
        }
    }
}
