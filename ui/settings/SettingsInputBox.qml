import QtQuick
import Merrowin.Window
import Merrowin

// A framed one-line text input of the settings dialog with its placeholder.
// The text lives with the caller: `text` is shown, typing raises `edited`.
// Escape raises `escape_pressed` and goes no further; Enter goes on to the
// dialog. A box opened for typing (`take_focus`) starts with the caret.
Rectangle {
    id: box
    property string text: ""
    property bool password: false
    property bool input_enabled: true
    property string placeholder: ""
    property string input_name: ""
    property string placeholder_name: ""
    property bool take_focus: false
    readonly property bool input_focused: input.activeFocus
    signal edited(string text)
    signal escape_pressed()

    width: 432
    height: 36
    radius: 6
    color: Theme.window_bg
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : Theme.hover

    TextInput {
        id: input
        objectName: box.input_name
        x: 8
        width: 416
        height: 36
        text: box.text
        echoMode: box.password ? TextInput.Password : TextInput.Normal
        enabled: box.input_enabled
        activeFocusOnTab: true
        clip: true
        color: Theme.text_primary
        font.pixelSize: 13
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        // Qt 6.4 reads a masked input's real text as its accessible value,
        // so a password input is hidden and a stand-in without text shows.
        Accessible.role: Accessible.EditableText
        Accessible.ignored: box.password
        onTextEdited: box.edited(text)
        Component.onCompleted: if (box.take_focus) forceActiveFocus()
        Keys.onPressed: (event) => {
            if (event.text === "\u001b") {
                event.accepted = true
                box.escape_pressed()
            }
        }
    }

    Loader {
        x: 8
        active: box.password
        sourceComponent: Item {
            objectName: box.input_name + "-accessible"
            width: 416
            height: 36
            enabled: box.input_enabled
            Accessible.role: Accessible.EditableText
            Accessible.passwordEdit: true
            Accessible.focusable: true
            Accessible.focused: input.activeFocus
            Accessible.readOnly: false
            Accessible.name: box.placeholder
        }
    }

    Loader {
        x: 8
        active: box.text === ""
        sourceComponent: Text {
            objectName: box.placeholder_name
            width: 416
            height: 36
            text: box.placeholder
            color: Theme.text_muted
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
