import QtQuick
import Merrowin.Window
import Merrowin

// The unit search of the product detail and the "+" that opens the serial
// entry with the search text. The text is the detail's `unit_search` (the
// window's, so it outlives the panel); each edit is reported to it.
Item {
    id: row
    objectName: "search-row"
    required property ProductDetailBase detail

    height: 28

    Rectangle {
        objectName: "search-box"
        width: row.width - 32
        height: 28
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover
        radius: 4

        TextInput {
            id: searchInput
            objectName: "unit-search-input"
            x: 8
            width: parent.width - 16
            height: 28
            clip: true
            color: Theme.text_primary
            font.pixelSize: 12
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            // User edits do not undo this binding: the box shows the text the
            // window keeps.
            text: row.detail.unit_search
            onTextEdited: row.detail.unit_search_changed(text)
            // Escape clears the search and its filter first; in an empty box
            // it leaves the box, as it leaves the header's search, and the
            // detail stays open.
            Keys.onEscapePressed: {
                if (text !== "") {
                    clear()
                    row.detail.unit_search_changed("")
                } else {
                    MainWindow.reset_focus_from_ui()
                }
            }
            Accessible.role: Accessible.EditableText
            Accessible.name: text
        }
        Loader {
            active: searchInput.text === ""
            x: 8
            width: searchInput.width
            sourceComponent: Text {
                objectName: "UnitSearchPlaceholder"
                height: 28
                text: "Find serial units"
                color: Theme.text_muted
                font.pixelSize: 12
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Item {
        objectName: "add-unit-column"
        x: row.width - 24
        width: 24
        height: row.height

        Item {
            objectName: "add-unit-fade"
            y: (parent.height - 24) / 2
            width: 24
            height: 24
            opacity: row.detail.creating_unit ? 0.4 : 1

            Rectangle {
                objectName: "add-unit-button"
                anchors.fill: parent
                radius: 4
                color: row.detail.creating_unit ? Theme.accent_disabled : Theme.accent

                MouseArea {
                    objectName: "add-unit-touch"
                    anchors.fill: parent
                    cursorShape: row.detail.creating_unit ? Qt.ArrowCursor : Qt.PointingHandCursor
                    onClicked: row.detail.open_serial_entry(searchInput.text)
                }
                Text {
                    objectName: "add-unit-glyph"
                    anchors.centerIn: parent
                    text: "+"
                    color: Theme.text_on_accent
                    font.pixelSize: 12
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
