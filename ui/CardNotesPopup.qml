import QtQuick
import QtQuick.Controls

// The notes popup of one card, opened by the tile's "i" button just below the
// card. It reads the tile's `notes`, keeps its editor state in the tile's
// `adding_note` and `new_note_text`, posts through `tile.post_note(text)` and
// closes itself through `tile.close_notes()`.
// Still to come: the empty, correctly sized panel for now.
Popup {
    id: popup
    objectName: "CardNotesPopup"
    required property var tile

    // Placed once, when the tile opens it: just below the card.
    Component.onCompleted: {
        x = tile.width - 286
        y = 200
    }
    width: 300
    height: 380
    padding: 0
    background: null
    onClosed: destroy()

    contentItem: Rectangle {
        objectName: "NotesPopupBox"
        color: Theme.raised
        border.width: 1
        border.color: Theme.border
        radius: 8
    }
}
