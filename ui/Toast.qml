import QtQuick

// The toast with its optional "Undo" (card notes, returns and toast).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "Toast"
}
