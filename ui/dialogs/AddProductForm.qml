import QtQuick
import Merrowin

// The add-product card: title, the "Name" and "Shopify URL" fields, the tip,
// "Discard" and "Add Product", and the round close button. It keeps no
// state and validates nothing: `name` and `shopify_url` are the fields'
// texts (the host links them), every click and edit raises one signal, and
// the error line and the suggestion list follow their inputs.
Rectangle {
    id: form
    objectName: "AddProductForm"
    property string name: ""
    property string shopify_url: ""
    property string validation_error: ""
    property bool show_suggestions: false
    property var suggestions: []
    signal discard()
    signal submit()
    signal name_changed(string text)
    signal shopify_url_changed(string text)
    signal suggestion_selected(string value)

    width: 480
    height: 520
    radius: 12
    color: Theme.surface

    // The card opens with the caret in the name, so what is typed goes there.
    Component.onCompleted: nameGroup.field.forceActiveFocus()

    // Clicks on the card that hit no control end here, short of the
    // backdrop behind it.
    MouseArea {
        objectName: "add-product-card-touch"
        anchors.fill: parent
    }

    Rectangle {
        objectName: "add-product-close-button"
        x: form.width - 40
        y: 12
        width: 28
        height: 28
        radius: 14
        color: closeTouch.containsMouse ? Theme.hover : Theme.transparent

        Text {
            objectName: "add-product-close-label"
            anchors.fill: parent
            text: "X"
            font.pixelSize: 13
            color: Theme.text_secondary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: closeTouch
            objectName: "add-product-close-touch"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: form.discard()
        }
    }

    Column {
        objectName: "add-product-column"
        x: 24
        y: 24
        width: form.width - 48
        spacing: 8

        Text {
            objectName: "add-product-title"
            width: parent.width
            text: "Add Product"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text_on_accent
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AddProductFieldGroup {
            id: nameGroup
            objectName: "add-product-name-group"
            width: parent.width
            label: "Name"
            label_name: "add-product-name-label"
            frame_name: "add-product-name-frame"
            input_name: "add-product-name-input"
            text: form.name
            onEdited: (text) => {
                form.name = text
                form.name_changed(text)
            }

            Loader {
                id: errorLine
                width: form.width - 48
                active: form.validation_error !== ""
                visible: active
                sourceComponent: TipText {
                    objectName: "AddProductErrorLine"
                    text: form.validation_error
                    font.pixelSize: 11
                    color: Theme.error
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        AddProductFieldGroup {
            id: urlGroup
            objectName: "add-product-url-group"
            width: parent.width
            label: "Shopify URL"
            label_name: "add-product-url-label"
            frame_name: "add-product-url-frame"
            input_name: "add-product-url-input"
            text: form.shopify_url
            onEdited: (text) => {
                form.shopify_url = text
                form.shopify_url_changed(text)
            }

            Loader {
                id: suggestionList
                width: form.width - 48
                active: form.show_suggestions && form.suggestions && form.suggestions.length > 0
                visible: active
                sourceComponent: AddProductSuggestions {
                    suggestions: form.suggestions
                    onChosen: (value) => form.suggestion_selected(value)
                }
            }
        }
        Text {
            objectName: "add-product-tip"
            width: parent.width
            text: "Tip: Set a product image after creating by clicking the image in the product detail panel."
            font.pixelSize: 11
            color: Theme.text_secondary
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "add-product-button-row"
            width: parent.width
            height: 32

            FormButton {
                objectName: "add-product-discard-button"
                x: parent.width - 198
                width: 80
                color: Theme.secondary_fill
                label: "Discard"
                label_name: "add-product-discard-label"
                label_color: Theme.text_body
                onClicked: form.discard()
            }
            FormButton {
                objectName: "add-product-submit-button"
                x: parent.width - 110
                width: 110
                color: Theme.accent
                label: "Add Product"
                label_name: "add-product-submit-label"
                label_color: Theme.text_on_accent
                onClicked: form.submit()
            }
        }
    }

    // A button of the card: a face that never changes, its centred label
    // and a touch area over all of it.
    component FormButton: Rectangle {
        id: button
        property string label: ""
        property string label_name: ""
        property color label_color: Theme.text_on_accent
        signal clicked()

        height: 32
        radius: 4

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
        FocusRing {
            objectName: button.objectName + "-focus"
            onPressed: button.clicked()
        }
        Text {
            objectName: button.label_name
            anchors.centerIn: parent
            text: button.label
            font.pixelSize: 12
            color: button.label_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
