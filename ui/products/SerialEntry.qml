import QtQuick
import Merrowin.Window
import Merrowin

// The one-line entry for a new unit's serial, after the last unit row. It
// takes the keyboard focus each time it is opened; Enter asks for the unit
// exactly as typed, Escape closes it. Its text lives in the card.
Rectangle {
    id: entry
    objectName: "SerialEntry"
    required property ProductDetailBase detail
    readonly property int focus_request: detail.serial_focus_request

    height: 36
    color: Theme.window_bg
    border.width: 1
    border.color: Theme.accent
    radius: 4

    onFocus_requestChanged: serialInput.forceActiveFocus()
    Component.onCompleted: serialInput.forceActiveFocus()

    TextInput {
        id: serialInput
        objectName: "serial-input"
        x: 8
        width: entry.width - 16
        height: 36
        clip: true
        text: entry.detail.new_serial
        color: Theme.text_primary
        font.pixelSize: 12
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        onTextEdited: entry.detail.new_serial = text
        onAccepted: entry.detail.confirm_serial()
        Keys.onPressed: (event) => {
            event.accepted = event.text === "\u001b"
            if (event.accepted)
                entry.detail.adding_unit = false
        }
        Accessible.role: Accessible.EditableText
        Accessible.name: text
    }
    Loader {
        active: entry.detail.new_serial === ""
        x: 8
        width: serialInput.width
        sourceComponent: Text {
            objectName: "SerialEntryPlaceholder"
            height: 36
            text: "Serial number (Enter to confirm)"
            color: Theme.text_muted
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
