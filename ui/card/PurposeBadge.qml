import QtQuick
import Merrowin

// The tag under a card's avatar that names the recipient's purpose while the
// pointer rests on the avatar. It grows with its text and takes no input.
Rectangle {
    id: badge
    objectName: "PurposeBadge"
    property string text: ""

    width: label.implicitWidth + 12
    height: 22
    radius: 4
    color: Theme.raised
    border.width: 1
    border.color: Theme.border

    Text {
        id: label
        x: (badge.width - width) / 2
        y: (22 - height) / 2
        font.pixelSize: 11
        color: Theme.text_primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: badge.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
