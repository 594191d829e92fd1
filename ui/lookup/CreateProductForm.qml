import QtQuick
import Merrowin.Window
import Merrowin

// The create-product form in place of the search and results: a display name
// and an optional Shopify product URL. "Create" refuses an empty name
// ("Name required") and otherwise raises `create_product`; "Back" returns to
// the results. The texts and the flag are the dialog's, so "Back" keeps them.
Item {
    id: form
    objectName: "CreateProductForm"
    required property ProductLookupDialogBase dialog
    width: 480
    height: 504

    Component.onCompleted: nameInput.forceActiveFocus()

    component FormLabel: Text {
        color: Theme.text_secondary
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component FormInput: TextInput {
        x: 10; width: 412; height: 36
        clip: true
        color: Theme.text_primary
        font.pixelSize: 13
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Keys.onPressed: (event) => {
            if (event.text === "\u001b") {
                event.accepted = true
                form.dialog.close_clicked()
            }
        }
    }
    component FormButton: Rectangle {
        id: button
        property string label
        property color idle
        property color hovered
        property color label_color
        signal clicked()
        y: 192; height: 32
        radius: 6
        color: area.containsMouse ? hovered : idle
        Text {
            anchors.fill: parent
            text: button.label
            color: button.label_color
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: area
            objectName: button.objectName + "-area"
            anchors.fill: parent
            // Hover ends as the kept dialog hides (ProductLookupDialog).
            hoverEnabled: visible
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
        FocusRing {
            objectName: button.objectName + "-focus"
            onPressed: button.clicked()
        }
    }

    FormLabel { x: 24; y: 8; text: "Display name" }
    Rectangle {
        objectName: "CreateProductNameFrame"
        x: 24; y: 28; width: 432; height: 36
        radius: 6
        color: Theme.window_bg
        border.width: 1
        border.color: form.dialog.lookup_create_name_required ? Theme.error : Theme.hover
        FormInput {
            id: nameInput
            objectName: "CreateProductNameInput"
            text: form.dialog.lookup_create_name
            onTextEdited: {
                form.dialog.lookup_create_name = text
                form.dialog.lookup_create_name_required = false
            }
        }
    }
    Loader {
        x: 24; y: 66
        active: form.dialog.lookup_create_name_required
        sourceComponent: Text {
            objectName: "NameRequiredNotice"
            text: "Name required"
            color: Theme.error
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // The URL's label and everything below it stand 8 lower than the notice's
    // own line would allow, so "Name required" never touches the label.
    FormLabel { objectName: "CreateProductUrlLabel"; x: 24; y: 84; text: "Shopify product URL (optional)" }
    Rectangle {
        objectName: "CreateProductUrlFrame"
        x: 24; y: 104; width: 432; height: 36
        radius: 6
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover
        FormInput {
            objectName: "CreateProductUrlInput"
            text: form.dialog.lookup_create_url
            onTextEdited: form.dialog.lookup_create_url = text
        }
    }
    // The image lookup of a new product runs after the dialog has closed;
    // these show its state should the window ever report it.
    Loader {
        x: 24; y: 146
        active: form.dialog.lookup_fetching_image
        sourceComponent: Text {
            objectName: "FetchingImageNotice"
            text: "Fetching image..."
            color: Theme.text_secondary
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        x: 24; y: 146
        active: form.dialog.lookup_image_url !== "" && !form.dialog.lookup_fetching_image
        sourceComponent: Rectangle {
            objectName: "CreateProductImageIcon"
            width: 36; height: 36
            radius: 4
            color: Theme.hover
        }
    }
    FormButton {
        objectName: "CreateProductButton"
        x: 24; width: 80
        label: "Create"
        idle: Theme.accent
        hovered: Theme.accent_hover
        label_color: Theme.text_on_accent
        onClicked: form.dialog.accept()
    }
    FormButton {
        objectName: "CreateProductBackButton"
        x: 112; width: 64
        label: "Back"
        idle: Theme.raised
        hovered: Theme.hover
        label_color: Theme.text_secondary
        onClicked: MainWindow.lookup_create_product_open = false
    }
}
