import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Merrowin.Window
import Merrowin

// The list of Purpose options under the sidebar's Purpose pill. Each row is
// one option of `sidebar.purpose_options`, in the model's order; a click on
// a row chooses it through the sidebar, which saves and closes the popup.
// Any other click, inside or outside, only closes it. While open it holds the
// keyboard, so nothing typed reaches the board; it opens with the current
// Purpose marked, Up and Down move the mark round the options and Return
// chooses the marked one; Escape closes it, ends the Purpose edit and gives
// the keys back to the sidebar.
Popup {
    id: popup
    required property RecipientSidebarBase sidebar

    x: 0
    y: 28
    width: 160
    height: options.implicitHeight
    padding: 0
    background: null
    closePolicy: Popup.CloseOnPressOutside
    focus: true
    // The keys go back to the sidebar unless the click that closed the
    // popup gave them to something else.
    onClosed: {
        const focused = sidebar.Window.activeFocusItem
        if (!focused || focused === sidebar.Window.contentItem)
            sidebar.focus_scope.forceActiveFocus()
        destroy()
    }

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

        // The options' key scope: the current Purpose's row takes the keys
        // as the popup opens, or the scope itself when none is current.
        FocusScope {
            id: optionKeys
            anchors.fill: parent
            focus: true
            Keys.onPressed: (event) => {
                event.accepted = true
                if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                    MainWindow.step_focus_within(optionKeys, event.key === Qt.Key_Down)
                    return
                }
                if (event.key !== Qt.Key_Escape)
                    return
                popup.sidebar.editing_purpose = false
                popup.close()
            }

            Column {
                id: options
                width: popup.width
                padding: 4

                Repeater {
                    model: popup.sidebar.purpose_options
                    delegate: PurposeOptionItem {
                        focus: modelData === popup.sidebar.purpose
                        onChosen: (purpose) => popup.sidebar.choose_purpose(purpose)
                    }
                }
            }
        }
    }
}
