import QtQuick
import Merrowin

// One unit of the product detail's list: its serial, the card it is
// assigned to (only when it is), and its state in a coloured pill. Each row
// has a slot 4 px taller than itself (44 for a 40 px row, 56 for a 52 px row
// with a card line), so rows never overlap and a highlight never runs under
// the next row.
Item {
    id: slot
    objectName: "DetailUnitRow"
    required property ProductDetailBase detail
    required property int index
    // The unit's `DetailUnit` row.
    required property var model
    readonly property string serial_id: model.serial_id
    readonly property string assigned_card_name: model.assigned_card_name

    readonly property bool selected: serial_id !== "" && serial_id === detail.selected_serial
    readonly property bool has_card: assigned_card_name !== ""
    readonly property real row_height: has_card ? 52 : 40
    readonly property real pill_width: Math.max(70, stateText.implicitWidth + 12)

    width: detail.width
    height: row_height + 4

    Rectangle {
        objectName: "unit-row-box"
        x: 12
        width: slot.width - 24
        height: slot.row_height
        radius: 4
        color: slot.selected ? Theme.secondary_fill : (touch.containsMouse ? Theme.raised : Theme.transparent)

        Loader {
            height: slot.row_height
            active: slot.selected
            sourceComponent: Rectangle {
                objectName: "DetailUnitSelectionBar"
                width: 3
                radius: 2
                color: Theme.accent
            }
        }

        Column {
            objectName: "unit-text-column"
            x: 10
            y: 4 + (slot.row_height - 8 - height) / 2
            width: parent.width - 26 - slot.pill_width
            spacing: 2

            Text {
                objectName: "unit-serial-text"
                text: slot.serial_id
                color: Theme.text_primary
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                active: slot.has_card
                width: parent.width
                sourceComponent: Text {
                    objectName: "DetailUnitStateBadge"
                    text: slot.assigned_card_name
                    color: Theme.text_body
                    font.pixelSize: 11
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            objectName: "unit-state-pill"
            x: parent.width - 8 - slot.pill_width
            y: (slot.row_height - 20) / 2
            width: slot.pill_width
            height: 20
            radius: 8
            color: slot.model.state_color

            Text {
                id: stateText
                objectName: "unit-state-text"
                x: 6
                width: parent.width - 12
                height: 20
                text: slot.model.state
                color: Theme.text_on_accent
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        MouseArea {
            id: touch
            objectName: "unit-row-touch"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: slot.detail.row_clicked(slot.index, slot.serial_id)
        }
    }
}
