import QtQuick

// The add-product form over the whole window (product list).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "AddProductDialog"
    required property var windowRoot
    width: 1200
    height: 760
    Item { x: 400; y: 190; width: 400; height: 380 }
}
