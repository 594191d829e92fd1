import QtQuick

// The unit state dialog over the whole window (unit dialogs).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "UnitStateModal"
    width: 1200
    height: 760
    Item { x: 400; y: 190; width: 400; height: 380 }
}
