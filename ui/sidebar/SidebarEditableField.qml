import QtQuick
import Merrowin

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
    required property RecipientSidebarBase sidebar
    required property string key
    property string display_name: ""
    property string editor_name: ""

    readonly property string value: sidebar[key]
    readonly property bool editing: sidebar["editing_" + key]

    width: sidebar.row_width
    height: editing ? 26 : 22

    Loader {
        width: field.width
        active: !field.editing
        sourceComponent: SidebarFieldValue {
            name: field.display_name
            value: field.value
            onClicked: field.sidebar.start_edit(field.key)
        }
    }

    Loader {
        width: field.width
        active: field.editing
        sourceComponent: SidebarFieldEditor {
            name: field.editor_name
            draft: field.sidebar[field.key + "_input"]
            onEdited: (text) => field.sidebar[field.key + "_input"] = text
            onAccepted: field.sidebar.accept_edit(field.key)
            onCancelled: field.sidebar.cancel_edit(field.key)
        }
    }
}
