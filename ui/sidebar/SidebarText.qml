import QtQuick

// A text of the recipient sidebar, read out by assistive technology as its
// own text.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
