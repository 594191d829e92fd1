import QtQuick
import Merrowin.Window
import Merrowin

// A two-way link to a property the detail does not have.
Item {
    ProductDetail {
        Binding on creating_unti { value: MainWindow.detail_creating_unit }
        onCreating_untiChanged: MainWindow.detail_creating_unit = creating_unti
    }
}
