import QtQuick
import Merrowin

// One field row of the recipient sidebar: its caption, then the value parts
// declared inside it. An absent part is invisible, so the row leaves out it
// and its gap and grows or shrinks with the part it holds.
Column {
    id: row
    property string caption: ""

    width: parent ? parent.width : 0
    spacing: 2

    SidebarText {
        objectName: row.objectName + "-caption"
        width: row.width
        font.pixelSize: 11
        color: Theme.text_secondary
        text: row.caption
    }
}
