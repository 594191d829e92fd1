import QtQuick
import Merrowin.Window
import Merrowin

// The inline entry for a new unit's serial under the expanded product. The
// text lives in MainWindow.lookup_new_unit_serial, so it survives the entry being
// rebuilt. Enter or "OK" raises `create_unit` and closes the entry; Escape
// in the input or on "OK" only closes it. The list gives it the caret as the
// user opens it (`take_caret`), so the serial typed next goes there and not
// into the search. The input and "OK" are its tab stops; whichever takes
// the keys asks to be shown (`show_me`, with whether it stands at the right
// end).
Item {
    id: field
    required property ProductLookupDialogBase dialog
    required property string product_id
    height: 36
    signal show_me(bool right_end)
    function take_caret() { serialInput.forceActiveFocus() }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.text === "\u001b") {
            event.accepted = true
            field.dialog.close_new_unit()
        }
    }

    Rectangle {
        objectName: "NewSerialField"
        x: 16; width: field.width - 16; height: 36
        radius: 4
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover

        TextInput {
            id: serialInput
            objectName: "NewSerialInput"
            x: 8; width: parent.width - 56 - 8; height: 36
            text: MainWindow.lookup_new_unit_serial
            clip: true
            color: Theme.text_primary
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            onTextEdited: MainWindow.lookup_new_unit_serial = text
            onAccepted: field.dialog.accept_new_unit(field.product_id)
            // The keys it gets as it is made come inside the list's layout,
            // which must not be scrolled then; the field stands in view there,
            // where the entry that opened it was.
            property bool had_keys: false
            onActiveFocusChanged: {
                if (activeFocus && had_keys)
                    field.show_me(false)
                else if (!activeFocus)
                    had_keys = true
            }
        }
        Loader {
            x: 8
            width: field.width - 16 - 64
            active: MainWindow.lookup_new_unit_serial === ""
            sourceComponent: Text {
                objectName: "NewSerialPlaceholder"
                height: 36
                text: "Serial number..."
                color: Theme.text_muted
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Rectangle {
            objectName: "NewSerialOkButton"
            x: parent.width - 48; y: 6; width: 40; height: 24
            radius: 4
            color: okArea.containsMouse ? Theme.accent_hover : Theme.accent
            MouseArea {
                id: okArea
                objectName: "NewSerialOkArea"
                anchors.fill: parent
                // Hover ends as the kept dialog hides (ProductLookupDialog).
                hoverEnabled: visible
                cursorShape: Qt.PointingHandCursor
                onClicked: field.dialog.accept_new_unit(field.product_id)
            }
            FocusRing {
                objectName: "NewSerialOkFocus"
                onPressed: field.dialog.accept_new_unit(field.product_id)
                onActiveFocusChanged: if (activeFocus) field.show_me(true)
            }
            Text {
                anchors.fill: parent
                text: "OK"
                color: Theme.text_on_accent
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
