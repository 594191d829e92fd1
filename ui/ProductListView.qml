import QtQuick

// Hosts the product grid in the board area while the by-product view shows
// it: feeds it `product-tiles` and turns its two requests into the window's
// callbacks.
Item {
    objectName: "ProductListView"
    width: 1128
    height: mw.show_filtered_breadcrumb ? 596 : 628

    ProductList {
        width: parent.width
        height: parent.height
        tiles: mw.product_tiles
        onAdd_clicked: mw.raise_on_product_add_clicked()
        onTile_clicked: (name) => mw.raise_tile_clicked(name)
    }
}
