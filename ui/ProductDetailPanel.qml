import QtQuick

// The product detail with its serial units (product detail).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "ProductDetailPanel"
}
