import QtQuick
import Merrowin.Window
import Merrowin

// The note editor of a card's notes popup: a multi-line input bound to the
// draft the window keeps for the popup's card and a "Send" button. Ctrl+Enter
// sends, Escape discards; Enter alone breaks the line, and Tab goes on to
// "Send" (and back) rather than typing a tab, as the popup's key scope walks
// its tab stops. It opens with the keyboard focus, caret after the draft, so
// what is typed right after "+ Add note" goes into the note. Sending or
// discarding closes the editor and hands the keyboard focus to the "+ Add
// note" that takes its place. A note the application could not store stays
// in the editor for another try.
Rectangle {
    id: editor
    objectName: "NoteEditor"
    required property CardTileBase tile
    // The card the popup was opened for: the note and its draft are that card's.
    required property string card_key
    // Sent or discarded: the popup drops the draft, which closes the editor,
    // and gives the keys to the "+ Add note" that takes its place. Raised
    // before the editor goes, while its handlers still run.
    signal finished()
    // Where the popup puts the keys while the editor is open.
    readonly property Item input: noteInput

    height: 108
    color: Theme.window_bg
    border.width: 1
    border.color: Theme.accent
    radius: 4

    // The text goes out exactly as typed; an empty one does nothing.
    function send() {
        const text = editor.tile.new_note_text
        if (text === "" || !editor.tile.post_note(text, editor.card_key))
            return
        editor.finished()
    }
    function discard() { editor.finished() }

    TextEdit {
        id: noteInput
        objectName: "NoteInput"
        x: 6
        y: 6
        width: editor.width - 12
        height: 70
        clip: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 12
        color: Theme.text_primary
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        // A caret of our own shows only while the input has the keys, as the
        // built-in one does; it would otherwise stay where the keys left.
        cursorDelegate: Rectangle { width: 1; color: Theme.text_primary; visible: noteInput.cursorVisible }
        text: editor.tile.new_note_text
        Component.onCompleted: {
            forceActiveFocus()
            cursorPosition = length
        }
        onTextChanged: {
            if (text !== editor.tile.new_note_text)
                WindowState.set_note_draft(editor.card_key, true, text)
        }
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            const send = (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                         && (event.modifiers & Qt.ControlModifier)
            event.accepted = send || event.key === Qt.Key_Escape
            if (send)
                editor.send()
            else if (event.accepted)
                editor.discard()
        }
        Accessible.role: Accessible.EditableText
    }

    Rectangle {
        objectName: "SendNoteButton"
        x: editor.width - 6 - 56
        y: 80
        width: 56
        height: 22
        radius: 4
        color: sendArea.containsMouse ? Theme.accent_hover : Theme.accent

        Text {
            anchors.centerIn: parent
            font.pixelSize: 11
            color: Theme.text_primary
            text: "Send"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: sendArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: editor.send()
        }
        FocusRing {
            objectName: "SendNoteButton-focus"
            onPressed: editor.send()
        }
    }
}
