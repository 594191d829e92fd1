import QtQuick
import Merrowin.Window
import Merrowin

// A two-way link to a window property that does not exist.
Item {
    ProductDetail {
        Binding on creating_unit { value: MainWindow.detail_creating_unti }
        onCreating_unitChanged: MainWindow.detail_creating_unti = creating_unit
    }
}
