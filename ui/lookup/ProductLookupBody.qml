import QtQuick
import Merrowin.Window
import Merrowin

// The lookup's working area while the create-product form is closed: the
// search field, the result list and, while a move is pending, the move-unit
// choice bar above the list. Every value it shows lives in the dialog or the
// window.
Item {
    id: body
    objectName: "ProductLookupBody"
    required property ProductLookupDialogBase dialog
    width: 480
    height: 504

    // Each new request from the dialog focuses the search input; the value
    // the body is made with is no request (no change handler runs for it).
    readonly property int focus_counter: dialog.lookup_search_focus_counter
    onFocus_counterChanged: searchInput.forceActiveFocus()

    Rectangle {
        objectName: "lookup-search-frame"
        x: 24; y: 0; width: 432; height: 36
        radius: 6
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover

        TextInput {
            id: searchInput
            objectName: "lookup-search-input"
            x: 10; width: 412; height: 36
            text: MainWindow.lookup_search_text
            clip: true
            color: Theme.text_primary
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            onTextEdited: {
                MainWindow.lookup_search_text = text
                body.dialog.query_changed(text)
            }
            Keys.onPressed: (event) => {
                if (event.text === "\u001b") {
                    event.accepted = true
                    body.dialog.close_clicked()
                }
            }
            Keys.onDownPressed: if (resultList.enter_rows()) rowKeys.forceActiveFocus()
        }
        Loader {
            x: 10
            active: MainWindow.lookup_search_text === ""
            sourceComponent: Text {
                objectName: "LookupSearchPlaceholder"
                width: 412; height: 36
                text: "Search products or serial numbers..."
                color: Theme.text_muted
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // The move question's bar over the top of the list: before the rows in
    // the tree, so its buttons come before them in the tab order, as on
    // screen.
    Loader {
        x: 24; y: 44
        active: MainWindow.lookup_move_prompt_open
        sourceComponent: MoveUnitChoice { dialog: body.dialog }
    }

    // The result rows' tab stop and keys (Up, Down, Return), between the
    // search (and the move bar) and the list in the tab order; the list
    // marks its current entry while this has the focus.
    Item {
        id: rowKeys
        objectName: "lookup-row-keys"
        x: 24; y: 44; width: 432; height: 444
        activeFocusOnTab: resultList.count > 0
        Keys.onPressed: (event) => resultList.row_key(event)
    }

    Item {
        objectName: "lookup-list-area"
        x: 24; y: 44; width: 432; height: 444

        LookupResultList {
            id: resultList
            rows_focused: rowKeys.activeFocus
            onLeave_rows: searchInput.forceActiveFocus()
            readonly property real bar_room: MainWindow.lookup_move_prompt_open ? 88 : 0
            x: 0; y: bar_room; width: 432; height: 444 - bar_room
            dialog: body.dialog
        }
        // A name wider than the list pushes every row's "+" past its right
        // edge: the edges say that more lies there.
        ScrollEdgeSign {
            objectName: "lookup-more-before"
            leading: true
            y: resultList.y
            // Beside the rows, not centred in the empty list below them.
            height: Math.min(resultList.height, resultList.contentHeight)
            fade_color: Theme.surface
            more: resultList.more_before
            onClicked: resultList.scroll_sideways(-resultList.width / 2)
        }
        ScrollEdgeSign {
            objectName: "lookup-more-after"
            x: resultList.width - width
            y: resultList.y
            height: Math.min(resultList.height, resultList.contentHeight)
            fade_color: Theme.surface
            more: resultList.more_after
            onClicked: resultList.scroll_sideways(resultList.width / 2)
        }
    }
}
