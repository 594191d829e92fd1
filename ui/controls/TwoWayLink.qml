import QtQuick

// Links a property of the window (or `MainWindow`) with a property of a component
// both ways. The link starts from the window's value: the way back is only
// made once the window's value has reached the component. The two ends are
// named by strings, so each way is a Binding: a plain binding has no target
// named at run time.
QtObject {
    id: link
    required property QtObject window_object
    required property string window_property
    required property QtObject item
    required property string item_property
    property bool started: false

    property Binding to_item: Binding {
        target: link.item
        property: link.item_property
        value: link.window_object[link.window_property]
    }
    property Binding to_window: Binding {
        when: link.started
        target: link.window_object
        property: link.window_property
        value: link.item[link.item_property]
    }
    Component.onCompleted: started = true
}
