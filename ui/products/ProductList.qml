import QtQuick
import Merrowin

// The product grid: tiles four to a row in a vertical scroll area that clips
// them, a two-line notice while there are no products (a one-line one when
// a search left none), and the bar with the "Add Product" button along the
// bottom. It sees only its own properties.
Rectangle {
    id: list
    objectName: "ProductList"
    required property var tiles
    // A search narrows the tiles: an empty grid then means no product matches.
    property bool searching: false
    signal add_clicked()
    signal tile_clicked(string name)

    readonly property int row_count: tiles ? tiles.count : 0
    readonly property real tile_width: (width - 60) / 4
    // Grows by a quarter row per product, so up to 69 px of blank space may
    // follow the last row.
    readonly property real content_height: (row_count + 3) / 4 * 92 + 12

    color: Theme.transparent

    // A line of the empty-state notice, as wide as the notice.
    component Line: Text {
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    GridView {
        id: scroll
        objectName: "product-list-scroll"
        width: list.width
        height: list.height - 44
        clip: true
        interactive: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        leftMargin: 12
        topMargin: 12
        // The view's own extent covers whole rows; the margin brings the
        // scrollable height to `content_height`.
        bottomMargin: list.content_height - 12 - Math.ceil(list.row_count / 4) * 92
        cellWidth: list.tile_width + 12
        cellHeight: 92
        model: list.tiles
        delegate: ProductTileView {
            width: scroll.cellWidth - 12
            onClicked: (name) => list.tile_clicked(name)
        }
    }

    // Nothing scrolls while the list is empty, so the notice can stand over
    // the scroll area at the place it would take in its content. A search
    // that leaves no product has a notice of its own.
    Loader {
        y: (list.content_height - 80) / 2
        width: list.width
        height: 80
        active: list.row_count === 0
        sourceComponent: list.searching ? searchEmptyNotice : emptyNotice
    }
    Component {
        id: emptyNotice
        Item {
            id: emptyState
            objectName: "ProductListEmptyState"

            // Both lines centred together in the 56 px below a 24 px top
            // padding.
            Column {
                y: 24 + (56 - height) / 2
                Line {
                    width: emptyState.width
                    objectName: "product-list-empty-title"
                    text: "No products yet"
                    font.pixelSize: 13
                    color: Theme.text_body
                }
                Line {
                    width: emptyState.width
                    objectName: "product-list-empty-hint"
                    text: "Add your first product to start tracking inventory."
                    font.pixelSize: 11
                    color: Theme.text_muted
                }
            }
        }
    }
    Component {
        id: searchEmptyNotice
        Item {
            id: searchEmpty
            objectName: "ProductSearchEmptyNotice"

            Line {
                y: 24 + (56 - height) / 2
                width: searchEmpty.width
                objectName: "product-search-empty-title"
                text: "No products match your search"
                font.pixelSize: 13
                color: Theme.text_body
            }
        }
    }

    Item {
        objectName: "product-list-bar"
        y: list.height - 44
        width: list.width
        height: 44

        Rectangle {
            objectName: "product-list-add-button"
            x: 12
            y: 6
            width: 100
            height: 32
            radius: 4
            color: Theme.accent

            Text {
                objectName: "product-list-add-label"
                anchors.centerIn: parent
                text: "Add Product"
                font.pixelSize: 12
                color: Theme.text_on_accent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                objectName: "product-list-add-touch"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: list.add_clicked()
            }
        }
    }
}
