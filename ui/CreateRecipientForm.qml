import QtQuick

// The picker's create-recipient form (recipient tiles and picker).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "CreateRecipientForm"
    required property var windowRoot
}
