import QtQuick
import QtQuick.Controls

// The list of Purpose options under the sidebar's Purpose pill. Each row is
// one option of `sidebar.purpose_options`, in the model's order; a click on
// a row chooses it through the sidebar, which saves and closes the popup.
// Any other click, inside or outside, only closes it. It has no keys of its
// own: Escape stays with the sidebar and the window.
Popup {
    id: popup
    required property var sidebar

    x: 0
    y: 28
    width: 160
    height: options.implicitHeight
    padding: 0
    background: null
    closePolicy: Popup.CloseOnPressOutside
    onClosed: destroy()

    // The panel carries the popup's name: the popup itself is no item, so
    // tests and the debug bridge find it here.
    // Held by a property of its own: its ids would make the deferred
    // contentItem immediate anyway.
    contentItem: content_panel
    readonly property Rectangle content_panel: Rectangle {
        objectName: "PurposePopup"
        color: Theme.raised
        border.width: 1
        border.color: Theme.border
        radius: 6

        MouseArea {
            anchors.fill: parent
            onClicked: popup.close()
        }

        Column {
            id: options
            width: popup.width
            padding: 4

            Repeater {
                model: popup.sidebar.purpose_options
                delegate: PurposeOptionItem {}
                // A repeater's delegate has no attached view to reach the
                // sidebar through, so each row's choice is answered here.
                onItemAdded: (index, item) => {
                    (item as PurposeOptionItem).chosen.connect(purpose => popup.sidebar.choose_purpose(purpose))
                }
            }
        }
    }
}
