import QtQuick
import Merrowin

// The box in which the user picks a unit's new state with one click. The
// "Delivered" button shows only for a unit assigned to a card, and the
// "Also unassign from card" box only when the host offers it too; the box's
// tick lives here, so it survives its row and starts cleared with each
// stateDialog. Every state button confirms with the serial, its state and the
// tick; the "x" and "Cancel" cancel.
Rectangle {
    id: stateDialog
    objectName: "UnitStateDialog"
    property string serial: ""
    property string current_state: ""
    property bool unit_assigned: false
    property bool offer_unassign: false
    property bool unassign_ticked: false
    signal confirm(string serial, string state, bool unassign)
    signal cancel()

    color: Theme.secondary_fill
    border.width: 1
    border.color: Theme.border
    radius: 12

    function choose(state) { confirm(serial, state, unassign_ticked) }
    readonly property Item cancel_ring: cancelRing

    MouseArea {
        objectName: "click-guard"
        anchors.fill: parent
    }

    // The height every row needs at its own size, with the padding: the host
    // makes the box at least this high, so with both optional rows "Cancel"
    // still ends 20 above the bottom edge instead of on it.
    implicitHeight: 40 + column.fixed_height + currentStateText.implicitHeight + 12 * (column.rows - 1)

    // Every row keeps its own height but the current-state line, which takes
    // what is left, so the buttons sit at the bottom of the box.
    Column {
        id: column
        x: 20
        y: 20
        width: stateDialog.width - 40
        spacing: 12

        readonly property int rows: 7 + (deliveredSlot.active ? 1 : 0) + (unassignSlot.active ? 1 : 0)
        readonly property real fixed_height: header.height + 1 + 3 * 40 + 36
                                             + (deliveredSlot.active ? 40 : 0) + (unassignSlot.active ? 28 : 0)

        Item {
            id: header
            objectName: "header-row"
            width: column.width
            height: Math.max(24, title.implicitHeight)

            Text {
                id: title
                objectName: "title-text"
                width: column.width - 24
                height: header.height
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: 700
                color: Theme.text_primary
                text: "Change state: " + stateDialog.serial
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                objectName: "close-box"
                x: column.width - 24
                width: 24
                height: 24

                Text {
                    objectName: "close-glyph"
                    anchors.centerIn: parent
                    font.pixelSize: 12
                    color: closeTouch.containsMouse ? Theme.text_primary : Theme.text_secondary
                    text: "x"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                MouseArea {
                    id: closeTouch
                    objectName: "close-touch"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: stateDialog.cancel()
                }
            }
        }
        Text {
            id: currentStateText
            objectName: "current-state-text"
            width: column.width
            height: Math.max(implicitHeight, stateDialog.height - 40 - column.fixed_height - 12 * (column.rows - 1))
            font.pixelSize: 12
            color: Theme.text_body
            text: "Current: " + stateDialog.current_state
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "separator"
            width: column.width
            height: 1
            color: Theme.dialog_divider
        }
        Loader {
            id: deliveredSlot
            objectName: "delivered-slot"
            visible: active
            width: column.width
            active: stateDialog.unit_assigned
            sourceComponent: UnitStateButton {
                name: "delivered"
                text: "Delivered"
                idle_color: Theme.state_delivered_idle
                hover_color: Theme.state_delivered
                onClicked: stateDialog.choose("Delivered")
            }
        }
        UnitStateButton {
            width: column.width
            name: "returned"
            text: "Returned"
            idle_color: Theme.state_returned_idle
            hover_color: Theme.state_returned
            onClicked: stateDialog.choose("Returned")
        }
        UnitStateButton {
            width: column.width
            name: "processing"
            text: "Processing"
            idle_color: Theme.state_processing_idle
            hover_color: Theme.state_processing
            onClicked: stateDialog.choose("Processing")
        }
        UnitStateButton {
            width: column.width
            name: "available"
            text: "Available"
            idle_color: Theme.state_available_idle
            hover_color: Theme.state_available
            onClicked: stateDialog.choose("Available")
        }
        Loader {
            id: unassignSlot
            objectName: "unassign-slot"
            visible: active
            width: column.width
            active: stateDialog.unit_assigned && stateDialog.offer_unassign
            sourceComponent: UnassignOption {
                ticked: stateDialog.unassign_ticked
                onToggled: stateDialog.unassign_ticked = !stateDialog.unassign_ticked
            }
        }
        Rectangle {
            objectName: "cancel-button"
            width: column.width
            height: 36
            radius: 6
            border.width: 1
            border.color: Theme.dialog_divider
            color: cancelTouch.containsMouse ? Theme.raised : Theme.transparent

            Text {
                objectName: "cancel-label"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 12
                color: Theme.text_secondary
                text: "Cancel"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                id: cancelTouch
                objectName: "cancel-touch"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: stateDialog.cancel()
            }
            FocusRing {
                id: cancelRing
                objectName: "cancel-focus"
                onPressed: stateDialog.cancel()
            }
        }
    }
}
