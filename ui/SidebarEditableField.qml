import QtQuick
import Merrowin.Window

// The value of an editable field of the recipient sidebar, named by its key
// (`rx_od`, `rx_os`, `discord_username`): the value with a pencil while the
// field's editing flag is false, an inline editor of the field's draft while
// it is true. The sidebar owns the value, the draft, the flag and what a
// click, Enter and Escape do (`start_edit`, `accept_edit`, `cancel_edit`).
// An editor that opens takes the keyboard focus with the caret after its
// text, so typing goes into it and not to the board; losing the focus
// leaves it open.
Item {
    id: field
    required property var sidebar
    required property string key
    property string display_name: ""
    property string editor_name: ""

    readonly property string value: sidebar[key]
    readonly property bool editing: sidebar["editing_" + key]

    width: sidebar.row_width
    height: editing ? 26 : 22

    Loader {
        active: !field.editing
        sourceComponent: Item {
            objectName: field.display_name
            width: field.width
            height: 22

            MouseArea {
                id: displayArea
                objectName: field.display_name + "-area"
                width: field.width
                height: 22
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: field.sidebar.start_edit(field.key)
            }
            // A value too long for the row is elided, so the pencil stays in view.
            SidebarText {
                id: valueText
                objectName: field.display_name + "-value"
                width: Math.min(implicitWidth, field.width - pencil.width - 4)
                height: 22
                font.pixelSize: 12
                color: Theme.text_primary
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: field.value !== "" ? field.value : "—"
            }
            SidebarText {
                id: pencil
                objectName: field.display_name + "-pencil"
                x: valueText.width + 4
                height: 22
                font.pixelSize: 11
                color: displayArea.containsMouse ? Theme.text_body : Theme.text_secondary
                verticalAlignment: Text.AlignVCenter
                text: "✏"
            }
        }
    }
    Loader {
        active: field.editing
        sourceComponent: Rectangle {
            objectName: field.editor_name
            width: field.width
            height: 26
            radius: 4
            color: Theme.window_bg
            border.width: 1
            border.color: Theme.accent

            TextInput {
                objectName: field.editor_name + "-input"
                x: 6
                y: 4
                width: field.width - 12
                height: 18
                clip: true
                activeFocusOnTab: true
                color: Theme.text_primary
                font.pixelSize: 12
                selectByMouse: true
                selectionColor: Theme.selection
                selectedTextColor: StylePalette.selection_text_color
                text: field.sidebar[field.key + "_input"]
                onTextEdited: field.sidebar[field.key + "_input"] = text
                onAccepted: field.sidebar.accept_edit(field.key)
                Component.onCompleted: {
                    forceActiveFocus()
                    cursorPosition = length
                }
                Keys.onPressed: (event) => {
                    if (event.text !== "\u001b")
                        return
                    event.accepted = true
                    field.sidebar.cancel_edit(field.key)
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: text
            }
        }
    }
}
