import QtQuick
import Merrowin

// The product detail card: one product's picture, name and links, the search
// over its units with the add button, the unit list with the serial entry,
// and the footer with "Change state" and "Archive product". It knows nothing
// of the window: data comes in through its properties and every request
// leaves as one of its eight signals. Its parts reach it as `detail`.
ProductDetailBase {
    id: detail
    objectName: "ProductDetail"
    width: 320

    Rectangle {
        objectName: "detail-background"
        anchors.fill: parent
        color: Theme.surface
        radius: 6
    }

    ProductDetailHeader {
        id: header
        detail: detail
        width: detail.width
    }

    ProductDetailUnitList {
        detail: detail
        y: header.height
        width: detail.width
        height: Math.max(0, detail.height - header.height - 48)
    }

    ProductDetailFooter {
        detail: detail
        y: detail.height - 48
        width: detail.width
        height: 48
    }
}
