import QtQuick

// The status filter chips (search and filter bar).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "StatusChipBar"
    height: 36
    property var chips: null
    signal chip_clicked(int index)
}
