import QtQuick

// The empty board's message (card tile).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "BoardEmptyState"
    required property var windowRoot
}
