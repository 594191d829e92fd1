import QtQuick

// The delete confirmation of a card item (unit dialogs).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "DeleteItemDialog"
    width: 1200
    height: 760
    Item { x: 430; y: 280; width: 340; height: 200 }
}
