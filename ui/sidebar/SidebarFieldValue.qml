import QtQuick
import Merrowin

// The value of an editable sidebar field while it is not being edited: the
// value, elided before the pencil, over a click area. Its field sizes it
// and names it; a click raises `clicked` for the field to start its edit.
Item {
    id: shown
    property string name: ""
    property string value: ""
    signal clicked()

    objectName: name
    height: 22

    MouseArea {
        id: displayArea
        objectName: shown.name + "-area"
        width: shown.width
        height: 22
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: shown.clicked()
    }
    // A value too long for the row is elided, so the pencil stays in view.
    SidebarText {
        id: valueText
        objectName: shown.name + "-value"
        width: Math.min(implicitWidth, shown.width - pencil.width - 4)
        height: 22
        font.pixelSize: 12
        color: Theme.text_primary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: shown.value !== "" ? shown.value : "—"
    }
    SidebarText {
        id: pencil
        objectName: shown.name + "-pencil"
        x: valueText.width + 4
        height: 22
        font.pixelSize: 11
        color: displayArea.containsMouse ? Theme.text_body : Theme.text_secondary
        verticalAlignment: Text.AlignVCenter
        text: "✏"
    }
}
