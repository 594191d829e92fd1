import QtQuick
import Merrowin.Window
import Merrowin

// The lookup's scrolling result column: one entry per product header and,
// under the expanded product, its unit list, as one list view that creates
// delegates only for what is on screen. The scroll extent follows the
// entries' real heights, so an expanded product and the rows below it can
// always be reached. "No products matched" and "Create New Product" end the
// column. The content is at least 432 wide and as wide as the widest entry
// of the rows listed now that has been made, scrolling sideways; the body
// shows an arrow at an edge with more beyond it. Every opening starts at the
// top left.
//
// Keys: Down from the search comes in at the first entry Return can choose,
// Up and Down go between such entries (Up from the first one back to the
// search, `leave_rows`), and Return chooses the marked one as its click
// would: a product opens or closes, a unit goes to the card (or asks to be
// moved), "Create New Unit" opens the serial field. Right on a product
// marks its "+" instead, and Return then adds the product without a serial;
// Left goes back to the row. The rows are one tab stop, shown by the mark
// on the current entry (or its "+").
ListView {
    id: list
    objectName: "lookup-result-list"
    required property ProductLookupDialogBase dialog
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalAndVerticalFlick
    contentWidth: content_width
    property real content_width: 432
    signal leave_rows()

    // Other rows listed let the content shrink back to what they hold; the
    // entries of rows that came widen it as they are made. Only the entries
    // of rows listed now count: the content item also holds the footer, as
    // wide as the content itself, and may still hold the entry of a row that
    // went, its index -1. The view tells a new count after it has laid out
    // the change, and also after rows replaced wholesale in the same number.
    function measure() {
        let widest = 432
        const made = contentItem.children
        for (let i = 0; i < made.length; ++i) {
            const made_entry = made[i]
            if (made_entry.lists_row === true && made_entry.index >= 0 && made_entry.index < count)
                widest = Math.max(widest, made_entry.implicitWidth)
        }
        content_width = widest
    }
    onCountChanged: measure()
    // The dialog is kept between openings; each starts at the top left, with
    // the width its rows need.
    onVisibleChanged: {
        if (!visible)
            return
        measure()
        caret_for_unit = ""
        currentIndex = -1
        positionViewAtBeginning()
        contentX = 0
    }

    // Whether the rows have the keys: the body's key stop, which lies outside
    // the view, tells. The view itself takes no focus, so it never hands it
    // to its current entry behind a field's back.
    property bool rows_focused: false
    // The current product's "+" is marked rather than its row.
    property bool add_marked: false
    keyNavigationEnabled: false

    // Down from the search always starts at the top; false when no entry
    // can be chosen.
    function enter_rows() {
        currentIndex = entries.next_choice(-1, 1)
        return currentIndex >= 0
    }
    function choose(index) {
        const chosen = entries.entry(index)
        if (chosen.kind === "product" && add_marked)
            dialog.product_selected(chosen.product.product_id, chosen.product.name, "")
        else if (chosen.kind === "product")
            dialog.toggle_expand(chosen.product.product_id)
        else if (chosen.kind === "available-unit")
            dialog.unit_selected(chosen.unit.serial_id, chosen.unit.product_id, dialog.lookup_card_id)
        else if (chosen.kind === "assigned-unit")
            dialog.ask_to_move(chosen.unit)
        else if (chosen.kind === "create-unit")
            open_new_unit(chosen.product.product_id)
    }
    // The serial field comes in above the current entry, empty; with no
    // current entry the view has nothing to give the field's focus to as it
    // shifts.
    // The field takes the caret as it is made for the product it was opened
    // for just now, and only then: made again later (scrolled back into
    // view), it leaves the keys where they are.
    property string caret_for_unit: ""
    function open_new_unit(productId) {
        currentIndex = -1
        caret_for_unit = productId
        MainWindow.lookup_new_unit_product_id = productId
        MainWindow.lookup_new_unit_serial = ""
    }
    // The model decides what the key does; the view moves its mark there,
    // by way of the entry the key starts from.
    function row_key(event) {
        const step = entries.key_step(currentIndex, add_marked, event.key)
        currentIndex = step.start
        currentIndex = step.current
        add_marked = step.add_marked
        if (step.accepted)
            event.accepted = true
        if (step.leave)
            leave_rows()
        else if (step.choose)
            choose(currentIndex)
    }
    // Whatever the keys mark is in view: coming back to the rows (Shift+Tab
    // from "Create New Product", which scrolled the list to its end), the
    // marked row is scrolled to, and a marked "+", the last thing of its
    // row, brings the row's right end into view.
    onRows_focusedChanged: {
        if (!rows_focused)
            return
        if (!entries.choosable(currentIndex))
            currentIndex = entries.next_choice(-1, 1)
        else
            reveal_current()
    }
    onCurrentIndexChanged: {
        add_marked = false
        reveal_current()
    }
    onAdd_markedChanged: if (add_marked) reveal_current()
    function reveal_current() {
        if (currentIndex < 0)
            return
        positionViewAtIndex(currentIndex, ListView.Contain)
        if (add_marked)
            contentX = scroll_end
    }

    // Sideways: how far the content can move, and a step of it that stays
    // inside.
    readonly property real scroll_end: Math.max(0, contentWidth - width)
    readonly property bool more_before: contentX > 0.5
    readonly property bool more_after: contentX < scroll_end - 0.5
    // Content that shrank under a list scrolled sideways would leave the
    // names cut at the left with nothing beyond the right edge.
    onScroll_endChanged: if (contentX > scroll_end) contentX = scroll_end
    function scroll_sideways(delta) {
        contentX = Math.max(0, Math.min(scroll_end, contentX + delta))
    }

    model: LookupEntriesModel {
        id: entries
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
        required property int index
        // An entry of the list, as the footer is not.
        readonly property bool lists_row: true
        width: list.contentWidth
        // A wider entry widens the content at once; a narrower one lets it
        // be measured again.
        onImplicitWidthChanged: {
            if (index < 0)
                return
            if (implicitWidth > list.content_width)
                list.content_width = implicitWidth
            else
                list.measure()
        }

        // The entry Return chooses, while the list has the keys: the whole
        // entry, or a product row's "+" (24 px square, 8 px from the right
        // edge, centred in the 32 px header), ringed as a button is.
        readonly property bool keyed: entry.ListView.isCurrentItem && list.rows_focused
        readonly property bool keyed_add: keyed && list.add_marked
        Rectangle {
            objectName: "lookup-current-mark"
            z: 1
            // Unit rows and "Create New Unit" stand 16 px into the list.
            readonly property real inset: entry.kind === "product" ? 0 : 16
            x: entry.keyed_add ? entry.width - 8 - 24 - 3 : inset
            y: entry.keyed_add ? 4 - 3 : 0
            width: entry.keyed_add ? 30 : entry.width - inset
            height: entry.keyed_add ? 30 : entry.height
            visible: entry.keyed
            radius: entry.keyed_add ? 7 : 4
            color: Theme.transparent
            border.width: 2
            border.color: Theme.accent
        }
        sourceComponent: kind === "product" ? productRow
                       : kind === "available-unit" || kind === "assigned-unit" ? unitRow
                       : kind === "new-serial" ? newSerial
                       : kind === "create-unit" ? createUnit
                       : sectionLabel

        Component {
            id: productRow
            LookupProductRow {
                dialog: list.dialog
                product: entry.product
                shown_available: entry.shown_available
                shown_assigned: entry.shown_assigned
                new_serial_open: entry.new_serial_open
            }
        }
        Component {
            id: unitRow
            LookupUnitRow {
                dialog: list.dialog
                unit: entry.unit
                assigned_section: entry.kind === "assigned-unit"
            }
        }
        Component {
            id: sectionLabel
            Text {
                objectName: entry.kind === "available-label" ? "AvailableSectionLabel" : "AssignedSectionLabel"
                leftPadding: 16
                height: 20
                text: entry.kind === "available-label" ? "Available" : "Assigned"
                color: Theme.text_muted
                font.pixelSize: 11
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Component {
            id: newSerial
            NewSerialField {
                dialog: list.dialog
                product_id: entry.product.product_id
                // The tab order follows the order the content item's children
                // were made in: the field, which comes in as its product
                // opens, goes before "Create New Product", as on screen.
                Component.onCompleted: {
                    MainWindow.tab_before(entry, list.footerItem)
                    if (list.caret_for_unit === product_id) {
                        list.caret_for_unit = ""
                        take_caret()
                    }
                }
                onShow_me: (right_end) => {
                    list.positionViewAtIndex(entry.index, ListView.Contain)
                    list.contentX = right_end ? list.scroll_end : 0
                }
            }
        }
        Component {
            id: createUnit
            Item {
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
                        // Hover ends as the kept dialog hides (ProductLookupDialog).
                        hoverEnabled: visible
                        cursorShape: Qt.PointingHandCursor
                        onClicked: list.open_new_unit(entry.product.product_id)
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
    }

    footer: Column {
        width: list.content_width
        Loader {
            active: list.count === 0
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
                // Hover ends as the kept dialog hides (ProductLookupDialog).
                hoverEnabled: visible
                cursorShape: Qt.PointingHandCursor
                onClicked: list.dialog.open_create_form()
            }
            FocusRing {
                objectName: "CreateNewProductFocus"
                // Drawn inside the button: the list's clip would cut a
                // ring that stands out of it at both sides.
                anchors.margins: 0
                onPressed: list.dialog.open_create_form()
                // The list scrolls to the button as it takes the keys.
                onActiveFocusChanged: if (activeFocus) list.positionViewAtEnd()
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
}
