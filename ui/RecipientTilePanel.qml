import QtQuick

// The recipient tiles of the by-recipient view (recipient tiles and picker).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "RecipientTilePanel"
}
