import QtQuick

// The notice of a search that found no cards (recipient tiles).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "RecipientSearchEmptyNotice"
}
