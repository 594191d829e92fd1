import QtQuick
import Merrowin.Window
import Merrowin

// The picker's list face: the search box, the candidate rows (or the notice
// of why there are none), a separator and "Create New Recipient". The list is
// as tall as its rows until it fills the face, then scrolls; the separator
// and the entry follow right under it. All state is the window root's.
// Keys: Down in the search goes into the rows, Up and Down go between them
// (Up from the first row back to the search), Return picks the row marked.
// The tab stops are the search, the rows (while there are any) and "Create
// New Recipient".
Item {
    id: dialog
    objectName: "RecipientPickerDialog"
    // Made again while the picker shows, back from the create face by its
    // "Back to List": the keys wait on the entry that opened it.
    required property bool back_from_create
    Component.onCompleted: if (back_from_create) createFocus.forceActiveFocus()

    readonly property int row_count: WindowState.picker_rows ? WindowState.picker_rows.count : 0
    readonly property bool searching: WindowState.picker_search_text !== ""
    // Height left for the list by the search box, separator, entry and gaps.
    readonly property real list_room: height - 32 - 1 - 36 - 3 * 8
    // With no rows the list keeps the height of the notice it shows.
    readonly property real list_height: row_count > 0 ? Math.min(row_count * 36, list_room) : (searching ? 40 : 36)

    // A fresh opening: the caret in the search box, the list at its top.
    function show_fresh() {
        searchInput.forceActiveFocus()
        pickerList.currentIndex = 0
        pickerList.positionViewAtBeginning()
    }

    Rectangle {
        objectName: "PickerSearchBox"
        width: 368
        height: 32
        radius: 4
        color: Theme.window_bg
        border.width: 1
        border.color: searchInput.activeFocus ? Theme.accent : Theme.hover

        TextInput {
            id: searchInput
            objectName: "PickerSearchInput"
            x: 8
            width: 352
            height: 32
            clip: true
            text: WindowState.picker_search_text
            color: Theme.text_primary
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: text
            onTextEdited: {
                WindowState.picker_search_text = text
                WindowState.picker_search_edited(text)
            }
            Keys.onDownPressed: pickerList.enter_rows()
        }

        Loader {
            x: 8
            active: !dialog.searching
            sourceComponent: Text {
                objectName: "RecipientPickerSearchPlaceholder"
                width: 352
                height: 32
                text: "Search recipients..."
                color: Theme.text_muted
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    ListView {
        id: pickerList
        objectName: "PickerList"
        y: 40
        width: 368
        height: dialog.list_height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: WindowState.picker_rows
        activeFocusOnTab: count > 0

        function enter_rows() {
            if (count === 0)
                return
            if (currentIndex < 0)
                currentIndex = 0
            forceActiveFocus(Qt.OtherFocusReason)
        }
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
        Keys.onUpPressed: {
            if (currentIndex > 0)
                decrementCurrentIndex()
            else
                searchInput.forceActiveFocus()
        }
        Keys.onDownPressed: if (currentIndex < count - 1) incrementCurrentIndex()
        Keys.onReturnPressed: pick_current()
        Keys.onEnterPressed: pick_current()
        function pick_current() {
            const row = currentItem as RecipientPickerItem
            if (row)
                WindowState.picker_row_clicked(row.recipient_id)
        }
        delegate: RecipientPickerItem {
            width: 368
        }
    }

    Loader {
        y: 40
        active: dialog.row_count === 0 && dialog.searching
        sourceComponent: PickerNotice {
            objectName: "RecipientPickerNoMatchNotice"
            height: 40
            text: "No recipients match your search"
            color: Theme.text_muted
        }
    }
    Loader {
        y: 40
        active: dialog.row_count === 0 && !dialog.searching
        sourceComponent: PickerNotice {
            objectName: "RecipientPickerNoUnlinkedNotice"
            height: 36
            text: "No unlinked recipients found."
            color: Theme.text_secondary
        }
    }

    Rectangle {
        objectName: "PickerSeparator"
        y: pickerList.y + pickerList.height + 8
        width: 368
        height: 1
        color: Theme.hover
    }

    Rectangle {
        objectName: "CreateRecipientEntry"
        y: pickerList.y + pickerList.height + 8 + 1 + 8
        width: 368
        height: 36
        radius: 4
        color: createTouch.containsMouse ? Theme.raised : Theme.transparent

        Row {
            x: 8
            spacing: 6
            Text {
                height: 36
                text: "+"
                color: Theme.accent
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "CreateRecipientLabel"
                height: 36
                text: "Create New Recipient"
                color: Theme.accent
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        MouseArea {
            id: createTouch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: WindowState.picker_show_create_form()
        }
        FocusRing {
            id: createFocus
            objectName: "CreateRecipientEntry-focus"
            onPressed: WindowState.picker_show_create_form()
        }
    }

    component PickerNotice: Text {
        width: 368
        font.pixelSize: 12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
