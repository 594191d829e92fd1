import QtQuick
import Merrowin.Window

// The lookup's scrolling result column: one entry per product header and,
// under the expanded product, its unit list, as one list view that creates
// delegates only for what is on screen. The scroll extent follows the
// entries' real heights, so an expanded product and the rows below it can
// always be reached. "No products matched" and "Create New Product" end the
// column. The content is at least 432 wide and widens to the widest entry
// made so far, scrolling sideways.
ListView {
    id: list
    objectName: "lookup-result-list"
    required property var dialog
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalAndVerticalFlick
    contentWidth: content_width
    property real content_width: 432

    function note_width(width) {
        if (width > content_width)
            content_width = width
    }
    // A narrower result set lets the content shrink back to what it holds.
    function measure_width() {
        let widest = 432
        const made = contentItem.children
        for (let i = 0; i < made.length; ++i)
            widest = Math.max(widest, made[i].implicitWidth)
        content_width = widest
    }
    // Measured once the new delegates exist.
    onCountChanged: measureLater.restart()
    Timer {
        id: measureLater
        interval: 0
        onTriggered: list.measure_width()
    }

    model: LookupEntriesModel {
        objectName: "lookup-entries"
        results: list.dialog ? list.dialog.lookup_results : null
        expanded_product_id: MainWindow.lookup_expanded_product_id
        new_unit_product_id: MainWindow.lookup_new_unit_product_id
    }

    delegate: Loader {
        id: entry
        required property string kind
        required property var product
        required property var unit
        required property int shown_available
        required property int shown_assigned
        required property bool new_serial_open
        width: ListView.view.contentWidth
        onImplicitWidthChanged: (ListView.view as LookupResultList).note_width(implicitWidth)
        sourceComponent: kind === "product" ? productRow
                       : kind === "available-unit" || kind === "assigned-unit" ? unitRow
                       : kind === "new-serial" ? newSerial
                       : kind === "create-unit" ? createUnit
                       : sectionLabel

        Component {
            id: productRow
            LookupProductRow {}
        }
        Component {
            id: unitRow
            LookupUnitRow {}
        }
        Component {
            id: sectionLabel
            Text {
                leftPadding: 16
                height: 20
                color: Theme.text_muted
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Component {
            id: newSerial
            NewSerialField {}
        }
        Component {
            id: createUnit
            Item {
                id: createUnitBox
                signal create_unit()
                implicitWidth: 16 + 8 + createUnitText.implicitWidth
                height: 28
                Rectangle {
                    objectName: "CreateNewUnitButton"
                    x: 16; width: parent.width - 16; height: 28
                    radius: 4
                    color: createUnitArea.containsMouse ? Theme.raised : Theme.transparent
                    MouseArea {
                        id: createUnitArea
                        objectName: "CreateNewUnitArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: createUnitBox.create_unit()
                    }
                    Text {
                        id: createUnitText
                        x: 8; width: parent.width - 8; height: 28
                        text: "Create New Unit"
                        color: Theme.accent
                        font.pixelSize: 12
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        // What the loaded parts show and raise, wired from outside their
        // components; each part is one kind of entry, so a binding targets
        // the item only while it is of that kind.
        Binding {
            target: entry.kind === "product" || entry.kind === "available-unit" || entry.kind === "assigned-unit"
                    || entry.kind === "new-serial" ? entry.item : null
            property: "dialog"
            value: (entry.ListView.view as LookupResultList)?.dialog ?? null
        }
        Binding {
            target: entry.kind === "product" ? entry.item : null
            property: "product"
            value: entry.product
        }
        Binding {
            target: entry.kind === "available-unit" || entry.kind === "assigned-unit" ? entry.item : null
            property: "unit"
            value: entry.unit
        }
        Binding {
            target: entry.kind === "new-serial" ? entry.item : null
            property: "product_id"
            value: entry.product?.product_id ?? ""
        }
        Binding {
            target: entry.kind === "product" ? entry.item : null
            property: "shown_available"
            value: entry.shown_available
        }
        Binding {
            target: entry.kind === "product" ? entry.item : null
            property: "shown_assigned"
            value: entry.shown_assigned
        }
        Binding {
            target: entry.kind === "product" ? entry.item : null
            property: "new_serial_open"
            value: entry.new_serial_open
        }
        Binding {
            target: entry.kind === "available-unit" || entry.kind === "assigned-unit" ? entry.item : null
            property: "assigned_section"
            value: entry.kind === "assigned-unit"
        }
        Binding {
            target: entry.kind === "available-label" || entry.kind === "assigned-label" ? entry.item : null
            property: "objectName"
            value: entry.kind === "available-label" ? "AvailableSectionLabel" : "AssignedSectionLabel"
        }
        Binding {
            target: entry.kind === "available-label" || entry.kind === "assigned-label" ? entry.item : null
            property: "text"
            value: entry.kind === "available-label" ? "Available" : "Assigned"
        }
        Connections {
            target: entry.kind === "create-unit" ? entry.item : null
            function onCreate_unit() { (entry.ListView.view as LookupResultList).dialog.open_new_unit(entry.product.product_id) }
        }
    }

    footer: Column {
        id: footerColumn
        // Handed over by the bindings below, outside the footer's component.
        property bool empty: false
        signal create_product()
        Loader {
            active: footerColumn.empty
            width: parent.width
            height: active ? 40 : 0
            sourceComponent: Text {
                objectName: "NoProductsMatchedNotice"
                height: 40
                text: "No products matched"
                color: Theme.text_muted
                font.pixelSize: 12
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Rectangle {
            objectName: "CreateNewProductButton"
            width: parent.width
            height: 40
            radius: 4
            color: createProductArea.containsMouse ? Theme.raised : Theme.transparent
            MouseArea {
                id: createProductArea
                objectName: "CreateNewProductArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: footerColumn.create_product()
            }
            FocusRing {
                objectName: "CreateNewProductFocus"
                onPressed: footerColumn.create_product()
            }
            Text {
                x: 8; width: 20; height: 40
                text: "+"
                color: Theme.accent
                font.pixelSize: 18
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                x: 36; width: parent.width - 36; height: 40
                text: "Create New Product"
                color: Theme.accent
                font.pixelSize: 13
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Binding { target: list.footerItem; property: "width"; value: list.content_width }
    Binding { target: list.footerItem; property: "empty"; value: list.count === 0 }
    Connections {
        target: list.footerItem
        function onCreate_product() { list.dialog.open_create_form() }
    }
}
