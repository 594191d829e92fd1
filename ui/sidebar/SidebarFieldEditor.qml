import QtQuick
import Merrowin.Window
import Merrowin

// The inline editor of an editable sidebar field: a bordered input of the
// field's draft. Its field sizes it, names it and hands it the draft; it
// raises what is typed, Enter and Escape for the field's sidebar to act on.
Rectangle {
    id: editor
    property string name: ""
    property string draft: ""
    signal edited(string text)
    signal accepted()
    signal cancelled()

    objectName: name
    height: 26
    radius: 4
    color: Theme.window_bg
    border.width: 1
    // Lit while it has the keys: a click elsewhere takes them, and the
    // editor stays open with its draft, plainly no longer typing.
    border.color: input.activeFocus ? Theme.accent : Theme.border

    TextInput {
        id: input
        objectName: editor.name + "-input"
        x: 6
        y: 4
        width: editor.width - 12
        height: 18
        clip: true
        activeFocusOnTab: true
        color: Theme.text_primary
        font.pixelSize: 12
        selectByMouse: true
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        text: editor.draft
        // The caret goes after the draft, so typing goes on from its end.
        Component.onCompleted: {
            forceActiveFocus()
            cursorPosition = length
        }
        onTextEdited: editor.edited(text)
        onAccepted: editor.accepted()
        Keys.onPressed: (event) => {
            if (event.text !== "\u001b")
                return
            event.accepted = true
            editor.cancelled()
        }
        Accessible.role: Accessible.EditableText
        Accessible.name: text
    }
}
