import QtQuick
import Merrowin

// "No recipients match your search": a 60 px strip across the card board,
// centred on the board's content, while a search leaves no card to show.
Item {
    objectName: "RecipientSearchEmptyNotice"

    Rectangle {
        objectName: "RecipientSearchEmptyBox"
        y: (parent.height - 60) / 2
        width: parent.width
        height: 60
        color: Theme.transparent

        Text {
            objectName: "RecipientSearchEmptyText"
            y: (60 - height) / 2
            width: parent.width
            text: "No recipients match your search"
            color: Theme.text_muted
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
