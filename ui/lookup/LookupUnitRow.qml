import QtQuick
import Merrowin

// One unit of the expanded product: `AvailableUnitRow` (28 px; its "+"
// raises `unit_selected`) or, with `assigned_section`, `AssignedUnitRow`
// (36 px, with the card that holds the unit; its "+" asks to move the unit).
// Stands 16 px into the list; dimmed and without "+" when the unit is on
// the card already.
Item {
    id: row
    objectName: assigned_section ? "AssignedUnitRow" : "AvailableUnitRow"
    required property ProductLookupDialogBase dialog
    required property var unit
    required property bool assigned_section

    readonly property bool has_card_line: assigned_section && unit.assigned_card_name !== ""
    // The "+" of a unit not on the card yet.
    readonly property bool with_action: !unit.is_on_card
    height: assigned_section ? 36 : 28
    implicitWidth: 16 + 8 + texts.implicitWidth + 8 + pill.width + (with_action ? 8 + 24 : 0) + 8

    Rectangle {
        objectName: row.objectName + "-background"
        x: 16; width: row.width - 16; height: row.height
        radius: 4
        opacity: row.unit.is_on_card ? 0.4 : 1.0
        color: hoverArea.containsMouse ? Theme.raised : Theme.transparent

        MouseArea {
            id: hoverArea
            x: 18; width: parent.width - 36; height: parent.height
            // Hover ends as the kept dialog hides (ProductLookupDialog).
            hoverEnabled: visible
        }
        Column {
            id: texts
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 8 - 8 - pill.width - (row.with_action ? 8 + 24 : 0) - 8
            spacing: 2
            Text {
                objectName: "LookupUnitSerial"
                text: row.unit.serial_id
                color: Theme.text_primary
                font.pixelSize: 11
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                id: cardLine
                active: row.has_card_line
                sourceComponent: Text {
                    objectName: "AssignedUnitCardLine"
                    text: "-> " + row.unit.assigned_card_name
                    color: Theme.text_body
                    font.pixelSize: 11
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Rectangle {
            id: pill
            objectName: "LookupUnitStatePill"
            x: parent.width - 8 - width - (row.with_action ? 24 + 8 : 0)
            anchors.verticalCenter: parent.verticalCenter
            width: stateText.implicitWidth + 12
            height: 20
            radius: 8
            color: row.unit.state_color
            Text {
                id: stateText
                x: 6; height: 20
                text: row.unit.state
                color: Theme.text_on_accent
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            x: parent.width - 8 - 24
            anchors.verticalCenter: parent.verticalCenter
            id: unitAction
            active: row.with_action
            sourceComponent: LookupAddButton {
                objectName: row.assigned_section ? "MoveUnitPrompt" : "AvailableUnitAction"
                onClicked: {
                    if (row.assigned_section)
                        row.dialog.ask_to_move(row.unit)
                    else
                        row.dialog.unit_selected(row.unit.serial_id, row.unit.product_id, row.dialog.lookup_card_id)
                }
            }
        }
    }
}
