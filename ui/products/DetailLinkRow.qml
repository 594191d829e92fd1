import QtQuick
import Merrowin

// A link row of the product detail: a blue one-line text in an 18 px row
// whose whole width takes the click; a text longer than the row is cut with
// an ellipsis, so a long address stays inside the panel, and shows whole in
// a tooltip under the pointer. It passes on no address: the card raises its
// request with the product id.
Item {
    id: row
    // The name its parts carry: "<element>-text", "<element>-touch".
    required property string element
    property alias text: label.text
    signal clicked()

    height: 18

    TipText {
        id: label
        objectName: row.element + "-text"
        y: (18 - height) / 2
        width: Math.min(implicitWidth, row.width)
        color: Theme.accent
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        objectName: row.element + "-touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
