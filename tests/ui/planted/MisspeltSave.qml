import QtQuick

// The sidebar's save of a field by a misspelt signal.
Rectangle {
    id: panel
    signal save_rx_od(string value)
    function save_field(draft) {
        panel.sav_rx_od(draft)
    }
}
