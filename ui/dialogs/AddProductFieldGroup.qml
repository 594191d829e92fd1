import QtQuick
import Merrowin.Window
import Merrowin

// One labelled field of the add-product form: the caption, the framed
// one-line input, and whatever the form puts in as the group's third cell
// (given as children; an absent one must be invisible to take no room).
// The text lives with the caller: `text` is shown, typing raises `edited`
// with the whole new text. Enter goes on to the dialog, which adds. Tab and
// Shift+Tab are the window's key filter's, which walks the dialog's tab stops
// (the input is one) in the order they are declared.
Column {
    id: group
    property string label: ""
    property string text: ""
    property string label_name: ""
    property string frame_name: ""
    property string input_name: ""
    readonly property Item field: input
    signal edited(string text)

    spacing: 4

    Text {
        objectName: group.label_name
        width: group.width
        text: group.label
        font.pixelSize: 12
        color: Theme.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: group.frame_name
        width: group.width
        height: 32
        radius: 6
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover

        TextInput {
            id: input
            objectName: group.input_name
            x: 8
            width: parent.width - 16
            height: 32
            text: group.text
            clip: true
            color: Theme.text_primary
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.readOnly: false
            onTextEdited: group.edited(text)
        }
    }
}
