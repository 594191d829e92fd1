import QtQuick

// One of the delete dialog's optional lines (the serial, "Assigned to: …"):
// one centred line across the panel's column, never wrapped or elided.
Text {
    width: 308
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
