import QtQuick
import Merrowin.Window
import Merrowin

// The product detail's place in the window: the card fed from the window's
// detail properties, the unit selection and the creating flag shared with the
// window both ways, and each of the card's requests raised as its window
// callback with the same arguments.
Item {
    id: host
    objectName: "ProductDetailPanel"

    ProductDetail {
        id: card
        width: host.width
        height: host.height
        product_id: MainWindow.detail_product_id
        product_name: MainWindow.detail_product_name
        product_image: MainWindow.detail_image_url
        has_image: MainWindow.detail_has_image
        shopify_url: MainWindow.detail_shopify_url
        issue_url: MainWindow.detail_issue_url
        units: MainWindow.detail_units
        unit_search: MainWindow.detail_unit_search

        onArchive_product: (productId) => MainWindow.raise_product_sidecar_archive(productId)
        onRequest_state_change: (productId, serial) => MainWindow.raise_product_change_unit_state(productId, serial)
        onCreate_unit_with_serial: (productId, serial) => MainWindow.raise_product_create_unit_with_serial(productId, serial)
        onPick_image: (productId) => MainWindow.raise_product_sidecar_set_image(productId)
        onUnit_search_changed: (text) => MainWindow.raise_detail_unit_search_changed(text)
        onUnit_selection_changed: (productId, serial) => MainWindow.raise_product_unit_selection_changed(productId, serial)
        onView_issue: (productId) => MainWindow.raise_product_sidecar_view_issue(productId)
        onView_shopify: (productId) => MainWindow.raise_product_sidecar_view_shopify(productId)

        // Linked both ways with the window. The window's values win when
        // the panel is created, so a selection made before the panel was
        // hidden comes back with it.
        Binding on creating_unit { value: MainWindow.detail_creating_unit }
        onCreating_unitChanged: MainWindow.detail_creating_unit = creating_unit
        Binding on selected_unit_index { value: MainWindow.detail_selected_unit_index }
        onSelected_unit_indexChanged: MainWindow.detail_selected_unit_index = selected_unit_index
        Binding on selected_serial { value: MainWindow.breadcrumb_label }
        onSelected_serialChanged: MainWindow.breadcrumb_label = selected_serial
    }
}
