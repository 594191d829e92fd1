import QtQuick
import Merrowin.Window
import Merrowin

// One product of the lookup results: the 32 px header with its expand
// marker, name, availability or match count and "+", and under it the place
// that the expanded product's unit list takes (its entries follow this one
// in the result list). A click on the header raises `toggle_expand`; "+"
// adds the product to the card without a serial.
Item {
    id: row
    objectName: "LookupProductRow"
    required property ProductLookupDialogBase dialog
    required property var product
    required property int shown_available
    required property int shown_assigned
    required property bool new_serial_open

    readonly property bool expanded: product.product_id === MainWindow.lookup_expanded_product_id
    readonly property real header_height: product.needs_serial ? 32 : 0
    readonly property bool show_availability: MainWindow.lookup_search_text === "" && (product.available_count > 0 || product.assigned_count > 0)
    readonly property bool show_matches: MainWindow.lookup_search_text !== "" && product.matching_unit_count > 0

    height: header_height
    implicitWidth: 8 + 12 + 4 + nameText.implicitWidth + cells.implicitWidth + 8

    Item {
        objectName: "LookupProductHeader"
        width: row.width
        height: row.header_height
        clip: !row.product.needs_serial
        opacity: row.product.is_on_card ? 0.4 : 1.0

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: headerArea.containsMouse ? Theme.raised : Theme.transparent
        }
        MouseArea {
            id: headerArea
            objectName: "LookupProductHeaderArea"
            x: 18; width: parent.width - 36; height: parent.height
            // Hover ends as the kept dialog hides (ProductLookupDialog).
            hoverEnabled: visible
            cursorShape: Qt.PointingHandCursor
            onClicked: row.dialog.toggle_expand(row.product.product_id)
        }
        Text {
            objectName: "LookupExpandMarker"
            x: 8; width: 12; height: parent.height
            text: row.expanded ? "v" : ">"
            color: Theme.text_secondary
            font.pixelSize: 11
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: nameText
            objectName: "LookupProductName"
            x: 24; width: parent.width - 24 - cells.width - 8; height: parent.height
            text: row.product.name
            color: Theme.text_primary
            font.pixelSize: 12
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The cells after the name, right-aligned; each brings its own 4 px gap.
        Row {
            id: cells
            anchors.right: parent.right
            anchors.rightMargin: 8
            height: parent.height
            spacing: 0

            Loader {
                id: availabilityLine
                active: row.show_availability
                height: parent.height
                sourceComponent: Text {
                    objectName: "AvailabilityLine"
                    text: "(" + row.product.available_count + " avail, " + row.product.assigned_count + " assigned)"
                    leftPadding: 4
                    height: parent ? parent.height : 0
                    color: Theme.text_muted
                    font.pixelSize: 11
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Loader {
                id: matchCountLine
                active: row.show_matches
                height: parent.height
                sourceComponent: Item {
                    objectName: "MatchCountLine"
                    width: 4 + pill.width
                    height: parent ? parent.height : 0
                    Rectangle {
                        id: pill
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: matchText.implicitWidth + 12
                        height: 20
                        radius: 8
                        color: Theme.accent_disabled
                        Text {
                            id: matchText
                            x: 6; height: 20
                            text: row.product.matching_unit_count + " matches"
                            color: Theme.text_on_accent
                            font.pixelSize: 11
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
            Loader {
                id: addAction
                active: !row.product.is_on_card
                height: parent.height
                sourceComponent: Item {
                    width: 28
                    height: parent ? parent.height : 0
                    LookupAddButton {
                        objectName: "LookupProductAddAction"
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: row.dialog.product_selected(row.product.product_id, row.product.name, "")
                    }
                }
            }
        }
    }

    // Where the expanded product's unit list stands: its entries follow this
    // row in the list and draw themselves; this marks the list's whole box.
    Loader {
        y: row.header_height
        width: row.width
        id: unitListBox
        active: row.expanded
        sourceComponent: Item {
            objectName: "LookupUnitList"
            height: (row.product.available_count > 0 ? 20 : 0) + 28 * row.shown_available
                    + (row.product.assigned_count > 0 ? 20 : 0) + 36 * row.shown_assigned + (row.new_serial_open ? 36 : 0) + 28
        }
    }
}
