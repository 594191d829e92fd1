import QtQuick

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
        product_id: mw.detail_product_id
        product_name: mw.detail_product_name
        product_image: mw.detail_image_url
        has_image: mw.detail_has_image
        shopify_url: mw.detail_shopify_url
        issue_url: mw.detail_issue_url
        units: mw.detail_units

        onArchive_product: (productId) => mw.raise_on_product_sidecar_archive(productId)
        onRequest_state_change: (productId, serial) => mw.raise_on_product_change_unit_state(productId, serial)
        onCreate_unit_with_serial: (productId, serial) => mw.raise_on_product_create_unit_with_serial(productId, serial)
        onPick_image: (productId) => mw.raise_on_product_sidecar_set_image(productId)
        onUnit_search_changed: (text) => mw.raise_detail_unit_search_changed(text)
        onUnit_selection_changed: (productId, serial) => mw.raise_on_product_unit_selection_changed(productId, serial)
        onView_issue: (productId) => mw.raise_on_product_sidecar_view_issue(productId)
        onView_shopify: (productId) => mw.raise_on_product_sidecar_view_shopify(productId)
    }

    // The window's values win when the panel is created, so a selection made
    // before the panel was hidden comes back with it.
    property list<QtObject> links: [
        TwoWayLink { window_object: mw; window_property: "detail_creating_unit"; item: card; item_property: "creating_unit" },
        TwoWayLink { window_object: mw; window_property: "detail_selected_unit_index"; item: card; item_property: "selected_unit_index" },
        TwoWayLink { window_object: mw; window_property: "breadcrumb_label"; item: card; item_property: "selected_serial" }
    ]
}
