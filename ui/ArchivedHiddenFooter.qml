import QtQuick

// The footer that counts hidden archived cards (card tile).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "ArchivedHiddenFooter"
}
