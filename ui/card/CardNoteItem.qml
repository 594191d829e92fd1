import QtQuick
import Merrowin

// One note in a card's notes popup: its text, wrapped, over a small line with
// its author and age. The note's date joins that line only while the pointer
// is over the note; it keeps its place when hidden, so nothing moves.
Rectangle {
    id: noteBox
    objectName: "NoteBox"
    required property var note

    implicitHeight: column.implicitHeight + 12
    height: implicitHeight
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: 4

    MouseArea {
        id: hoverArea
        objectName: "NoteHoverArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    Column {
        id: column
        objectName: "NoteColumn"
        x: 6
        y: 6
        width: noteBox.width - 12
        spacing: 2

        Text {
            objectName: "NoteContentText"
            width: column.width
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.text_primary
            text: noteBox.note.content
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // Too long a line is cut at its end rather than wrapped.
        Row {
            objectName: "NoteMetaLine"
            width: column.width
            spacing: 6
            clip: true

            Text {
                objectName: "NoteAuthorText"
                font.pixelSize: 11
                color: Theme.text_secondary
                text: noteBox.note.author
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "NoteRelativeTimeText"
                font.pixelSize: 11
                color: Theme.text_muted
                text: noteBox.note.relative_time
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "NoteDateText"
                font.pixelSize: 11
                color: Theme.text_muted
                opacity: hoverArea.containsMouse ? 1 : 0
                text: noteBox.note.date
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
