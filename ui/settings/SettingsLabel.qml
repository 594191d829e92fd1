import QtQuick
import Merrowin

// A free-standing text of the settings dialog: 12 px labels in #8a92a8
// unless set otherwise, as large as their text.
Text {
    font.pixelSize: 12
    color: Theme.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
