import QtQuick
import Merrowin.Window
import Merrowin

// The add-product form over the dimmed window. The card's fields are the
// window's `add-product-name` and `add-product-shopify-url`; every request
// of the card becomes a window callback, and a click on the dimmed area
// discards like the card's close button. The window's key scope around it
// keeps every key off the board; Escape discards and Return adds.
Item {
    id: dialog
    objectName: "AddProductDialog"
    // Set when "Add Product" hands a save to the application; further clicks
    // are ignored until the application answers with an error text or hides
    // the dialog.
    property bool save_pending: false

    width: 1200
    height: 760

    function cancel() { MainWindow.raise_add_product_discard() }
    // "Add Product" and Return.
    function accept() {
        if (save_pending)
            return
        // A stale error goes now, so the answer to this save always shows as
        // a change of the error text, even when it is the same text again.
        MainWindow.add_product_validation_error = ""
        save_pending = true
        MainWindow.raise_add_product_submit()
    }

    // Any new error text is the application's answer.
    readonly property string answer: MainWindow.add_product_validation_error
    onAnswerChanged: save_pending = false

    Rectangle {
        objectName: "add-product-backdrop"
        anchors.fill: parent
        color: Theme.backdrop_strong

        MouseArea {
            objectName: "add-product-backdrop-touch"
            anchors.fill: parent
            onClicked: MainWindow.raise_add_product_discard()
        }

        AddProductForm {
            id: form
            x: 400
            y: 190
            width: 400
            height: 380
            validation_error: MainWindow.add_product_validation_error
            show_suggestions: WindowState.add_product_show_suggestions
            suggestions: WindowState.add_product_suggestions
            onDiscard: MainWindow.raise_add_product_discard()
            onSubmit: dialog.accept()
            onName_changed: (text) => MainWindow.raise_add_product_name_changed(text)
            onShopify_url_changed: (text) => MainWindow.raise_add_product_shopify_url_changed(text)
            onSuggestion_selected: (value) => MainWindow.raise_add_product_suggestion_selected(value)

            // The fields and the window's copies, linked both ways.
            Binding on name { value: MainWindow.add_product_name }
            onNameChanged: MainWindow.add_product_name = name
            Binding on shopify_url { value: MainWindow.add_product_shopify_url }
            onShopify_urlChanged: MainWindow.add_product_shopify_url = shopify_url
        }
    }
}
