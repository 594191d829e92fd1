import QtQuick
import Merrowin.Window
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
    required property var sidebar
    required property string key
    property string display_name: ""
    property string editor_name: ""

    readonly property string value: sidebar[key]
    readonly property bool editing: sidebar["editing_" + key]

    width: sidebar.row_width
    height: editing ? 26 : 22

    // The two parts are made in their loaders' contexts; what they show and
    // raise is wired here, outside their components.
    Loader {
        id: shownLoader
        width: field.width
        active: !field.editing
        sourceComponent: SidebarFieldValue {}
    }
    Binding { target: shownLoader.item; property: "name"; value: field.display_name }
    Binding { target: shownLoader.item; property: "value"; value: field.value }
    Connections {
        target: shownLoader.item
        function onClicked() { field.sidebar.start_edit(field.key) }
    }

    Loader {
        id: editorLoader
        width: field.width
        active: field.editing
        sourceComponent: SidebarFieldEditor {}
        // After the bindings below have handed the new editor its draft.
        onLoaded: (item as SidebarFieldEditor).take_focus()
    }
    Binding { target: editorLoader.item; property: "name"; value: field.editor_name }
    Binding { target: editorLoader.item; property: "draft"; value: field.sidebar[field.key + "_input"] }
    Connections {
        target: editorLoader.item
        function onEdited(text) { field.sidebar[field.key + "_input"] = text }
        function onAccepted() { field.sidebar.accept_edit(field.key) }
        function onCancelled() { field.sidebar.cancel_edit(field.key) }
    }
}
