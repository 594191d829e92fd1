import QtQuick

// The picker's recipient list (recipient tiles and picker).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "RecipientPickerDialog"
    required property var windowRoot
}
