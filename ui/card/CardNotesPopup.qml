import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Merrowin.Window
import Merrowin

// The notes popup of one card, opened by the tile's "i" button just below the
// card: the note entry on top ("+ Add note" or the editor), the card's notes
// under it, newest first. It shows its card row's notes and the note being
// written for its card, which the window keeps by the card's key, so a popup
// built anew at the next opening carries on where this one stopped. It
// closes on a click outside and on Escape, which also leaves the editor.
Popup {
    id: notesPopup
    objectName: "CardNotesPopup"
    required property CardTileBase tile
    // The card it was opened for: a note goes to that card only.
    required property string card_key
    readonly property real content_width: width - 20
    // Read here rather than kept by every tile: only an open popup shows them.
    readonly property var notes: tile.row?.notes ?? []

    // Placed once, when the tile opens it: just below the card, or just
    // above it when the window has no room below, and never past the
    // window's top or bottom edge.
    Component.onCompleted: {
        x = tile.width - 286
        y = BoardCards.popup_y(tile.mapToItem(null, 0, 0).y, tile.height + 4, -4 - height, height, tile.Window.height)
    }
    width: 300
    height: 380
    padding: 0
    background: null
    // A popup leaves the focus where it was unless asked; its Escape needs it.
    focus: true
    // Closing leaves the focus on the window's root item: the window's own
    // key handling takes it back, unless the click that closed the popup
    // gave it to something else.
    onClosed: {
        const focused = tile.Window.activeFocusItem
        if (!focused || focused === tile.Window.contentItem)
            WindowState.focus_key_handler()
        destroy()
    }

    // The editor sent or discarded its note: the draft goes, which closes
    // the editor, and the keys go to "+ Add note", which takes its place.
    // The editor's loader lets go first, or it would keep the focus its
    // editor had.
    function leave_editor() {
        WindowState.set_note_draft(card_key, false, "")
        editorLoader.focus = false
        keyScope.initial_focus?.forceActiveFocus()
    }

    // Held by a property of its own: its ids would make the deferred
    // contentItem immediate anyway. The popup holds the keyboard as a
    // dialog does: it opens with the keys on its `initial_focus`, Tab and
    // Shift+Tab go round its controls, and Escape (`cancel()`) closes it.
    contentItem: content_panel
    readonly property ModalKeyScope content_panel: ModalKeyScope {
        width: 300
        height: 380
        focus: true

        FocusScope {
            id: keyScope
            objectName: "NotesPopupKeyScope"
            width: 300
            height: 380
            // No tab stop: it draws nothing, so a stop here would be unseen.
            activeFocusOnTab: false
            // The note's input while the editor is open, else "+ Add note".
            readonly property Item initial_focus: notesPopup.tile.adding_note ? editorLoader.item?.input ?? null
                                                                              : addLoader.item?.ring ?? null
            // Escape closes the popup and leaves the editor; the draft stays.
            function cancel() {
                const tile = notesPopup.tile
                const text = tile.new_note_text
                tile.close_notes()
                WindowState.set_note_draft(notesPopup.card_key, false, text)
            }

            Rectangle {
                objectName: "NotesPopupBox"
                width: 300
                height: 380
                color: Theme.raised
                border.width: 1
                border.color: Theme.border
                radius: 8

                Item {
                    id: entrySlot
                    objectName: "NoteEntrySlot"
                    x: 10
                    y: 10
                    width: notesPopup.content_width
                    height: notesPopup.tile.adding_note ? 110 : 30

                    Loader {
                        id: addLoader
                        y: 1
                        width: notesPopup.content_width
                        active: !notesPopup.tile.adding_note
                        sourceComponent: addButtonComponent
                    }
                    // The editor reads the draft as it is made.
                    Loader {
                        id: editorLoader
                        y: 1
                        width: notesPopup.content_width
                        active: notesPopup.tile.adding_note
                        sourceComponent: NoteEditor {
                            tile: notesPopup.tile
                            card_key: notesPopup.card_key
                            onFinished: notesPopup.leave_editor()
                        }
                    }
                }

                Item {
                    id: listArea
                    objectName: "NotesListArea"
                    x: 10
                    y: entrySlot.y + entrySlot.height + 8
                    width: notesPopup.content_width
                    height: notesPopup.height - 10 - y
                    clip: true

                    Loader {
                        width: notesPopup.content_width
                        active: notesPopup.notes.length === 0
                        sourceComponent: Text {
                            objectName: "NoNotesNotice"
                            y: 10
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 12
                            color: Theme.text_muted
                            text: "No notes yet"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    // Many notes scroll inside the list area rather than run past
                    // the popup's bottom edge, where they could not be read.
                    ListView {
                        id: notesList
                        objectName: "NotesListColumn"
                        width: notesPopup.content_width
                        height: listArea.height
                        topMargin: 4
                        bottomMargin: 4
                        leftMargin: 4
                        spacing: 4
                        boundsBehavior: Flickable.StopAtBounds
                        model: notesPopup.notes
                        delegate: CardNoteItem {
                            required property var modelData
                            // The list's width less its left margin and as much again.
                            width: notesList.width - 8
                            note: modelData
                        }
                    }
                }
            }
        }
    }

    Component {
        id: addButtonComponent
        Rectangle {
            id: addButton
            objectName: "AddNoteButton"
            signal clicked()
            readonly property Item ring: addRing
            onClicked: WindowState.set_note_draft(notesPopup.card_key, true, notesPopup.tile.new_note_text)
            height: 28
            color: addArea.containsMouse ? Theme.secondary_fill : Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: 4

            Text {
                anchors.centerIn: parent
                font.pixelSize: 12
                color: Theme.text_body
                text: "+ Add note"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                id: addArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: addButton.clicked()
            }
            // A tab stop of the popup: Return or Space opens the editor.
            FocusRing {
                id: addRing
                objectName: "AddNoteButton-focus"
                onPressed: addButton.clicked()
            }
        }
    }
}
