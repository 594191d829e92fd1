import QtQuick
import Merrowin.Window
import Merrowin

// The header's search field: magnifier, the one-line input whose text is
// `MainWindow.search_text`, the result count while there is a text and the hint while
// the field is empty and unfocused. Slots are placed as the row packs them:
// 12 padding, glyph 20, 8, input, (8, count 80), 12 padding.
Rectangle {
    id: field
    objectName: "SearchField"
    height: 32
    color: Theme.surface
    radius: 16
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : Theme.hover

    property int result_count: 0
    // True while the field's text input has the keyboard focus.
    readonly property bool text_input_focused: input.activeFocus
    readonly property bool has_text: MainWindow.search_text !== ""
    // Raised on each edit the user makes, with the whole text.
    signal search_changed(string text)
    // A press on the field outside the input: the glyph, the paddings, the count.
    signal background_pressed()

    // Focus with the caret after the last character and nothing selected.
    function focus_input() {
        input.forceActiveFocus()
        input.select(input.length, input.length)
    }
    function clear_focus() {
        focusSink.forceActiveFocus()
    }

    // Under every other part, so the input and the hint take their own presses.
    MouseArea {
        objectName: "SearchBackgroundTouch"
        anchors.fill: parent
        onPressed: field.background_pressed()
    }

    // Holds the focus that `clear_focus` takes from the input.
    Item {
        id: focusSink
        objectName: "SearchFocusSink"
        width: 0
        height: 0
    }

    Text {
        objectName: "SearchGlyph"
        x: 12
        width: 20
        height: 32
        text: "\u{1F50D}"
        font.pixelSize: 13
        color: Theme.text_secondary
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    TextInput {
        id: input
        objectName: "SearchInput"
        x: 40
        width: field.width - (field.has_text ? 140 : 52)
        height: 32
        clip: true
        text: MainWindow.search_text
        font.pixelSize: 13
        color: Theme.text_primary
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        selectionColor: Theme.selection
        selectedTextColor: StylePalette.selection_text_color
        Accessible.role: Accessible.EditableText
        Accessible.name: text
        onTextEdited: {
            MainWindow.search_text = text
            field.search_changed(text)
        }
    }

    Loader {
        x: field.width - 92
        active: field.has_text
        sourceComponent: Text {
            objectName: "SearchResultCount"
            width: 80
            height: 32
            font.pixelSize: 11
            color: Theme.text_secondary
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: field.result_count === 1 ? "1 result" : field.result_count + " results"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        x: 40
        width: field.width - 52
        active: !field.has_text && !input.activeFocus
        sourceComponent: Item {
            objectName: "SearchPlaceholder"
            height: 32
            implicitWidth: hint.implicitWidth
            implicitHeight: hint.implicitHeight

            Text {
                id: hint
                objectName: "SearchPlaceholderText"
                x: (parent.width - width) / 2
                y: (32 - height) / 2
                text: "Search by name or item..."
                font.pixelSize: 13
                color: Theme.text_secondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onClicked: input.forceActiveFocus()
            }
        }
    }
}
