import QtQuick

// The product inventory grid (product list).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "ProductListView"
}
