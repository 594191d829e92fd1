import QtQuick

// The start-return dialog (card notes, returns and toast).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "StartReturnDialog"
    required property var windowRoot
    width: 1200
    height: 760
    Item { x: 420; y: 280; width: 360; height: 200 }
}
