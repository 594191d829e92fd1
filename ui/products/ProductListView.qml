import QtQuick
import Merrowin.Window
import Merrowin

// Hosts the product grid in the board area while the by-product view shows
// it: feeds it `product-tiles` and turns its two requests into the window's
// callbacks.
Item {
    objectName: "ProductListView"
    width: 1128
    height: MainWindow.show_filtered_breadcrumb ? 596 : 628

    ProductList {
        width: parent.width
        height: parent.height
        tiles: MainWindow.product_tiles
        searching: MainWindow.search_text !== ""
        onAdd_clicked: MainWindow.raise_product_add_clicked()
        onTile_clicked: (name) => MainWindow.raise_tile_clicked(name)
    }
}
