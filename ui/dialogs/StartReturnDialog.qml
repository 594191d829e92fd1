import QtQuick
import Merrowin.Window
import Merrowin

// Asks before a card's return page in the store is opened. The card tile
// fills the window's start-return state and opens it; "Open Return Page"
// closes it and hands the card to the application, as Return does; "Cancel",
// Escape and a click on the dimmed window around the box close it without
// doing anything. It acts
// on the card it was opened for, wherever that card's row is by then.
Item {
    id: dialog
    objectName: "StartReturnDialog"
    width: 1200
    height: 760

    // The key of the card, taken while the tile's index still names it.
    property string card_key: ""
    Component.onCompleted: card_key = BoardCards.key_at(WindowState.start_return_card_index)

    // "Cancel", Escape and the backdrop.
    function cancel() { WindowState.start_return_open = false }
    // The dialog opens with the ring on "Open Return Page", which Return
    // presses.
    readonly property Item initial_focus: openRing
    // "Open Return Page" and Return: the dialog is gone before the card's
    // callback runs.
    function accept() {
        const key = card_key
        const opened_at = WindowState.start_return_card_index
        WindowState.start_return_open = false
        BoardCards.start_return(key, opened_at)
    }

    Rectangle {
        objectName: "StartReturnBackdrop"
        width: 1200
        height: 760
        color: Theme.backdrop_strong

        MouseArea {
            anchors.fill: parent
            onClicked: dialog.cancel()
        }

        Rectangle {
            objectName: "StartReturnBox"
            x: 420
            y: 280
            width: 360
            height: 200
            color: Theme.raised
            border.width: 1
            border.color: Theme.border
            radius: 8

            // Keeps clicks inside the box from reaching the backdrop.
            MouseArea { anchors.fill: parent }

            // The text rows share what the button row leaves of the 160 px
            // column; each text stays at the top of its row.
            Column {
                id: column
                x: 20
                y: 20
                width: 320
                spacing: 12

                readonly property int text_rows: products.active ? 3 : 2
                readonly property real texts_height: title.implicitHeight + message.implicitHeight
                                                     + (products.item ? (products.item as Item).implicitHeight : 0)
                readonly property real share: Math.max(0, (160 - 32 - spacing * text_rows - texts_height) / text_rows)

                Text {
                    id: title
                    objectName: "StartReturnTitle"
                    width: 320
                    height: implicitHeight + column.share
                    font.pixelSize: 18
                    font.weight: 600
                    color: Theme.text_primary
                    text: "Start Return"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: message
                    objectName: "StartReturnMessage"
                    width: 320
                    height: implicitHeight + column.share
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: Theme.text_body
                    text: "Open Shopify return page for " + WindowState.start_return_recipient + "?"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader {
                    id: products
                    visible: active
                    active: WindowState.start_return_items !== ""
                    sourceComponent: Text {
                        objectName: "StartReturnProducts"
                        width: 320
                        height: implicitHeight + column.share
                        text: "Products: " + WindowState.start_return_items
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.text_secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Item {
                    objectName: "StartReturnButtonRow"
                    width: 320
                    height: 32

                    Rectangle {
                        objectName: "StartReturnCancelButton"
                        x: 320 - 140 - 8 - 70
                        width: 70
                        height: 32
                        radius: 4
                        border.width: 1
                        border.color: Theme.border
                        color: cancelArea.containsMouse ? Theme.hover : Theme.transparent

                        Text {
                            anchors.centerIn: parent
                            font.pixelSize: 12
                            color: Theme.text_primary
                            text: "Cancel"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        MouseArea {
                            id: cancelArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.cancel()
                        }
                        FocusRing {
                            objectName: "StartReturnCancelFocus"
                            onPressed: dialog.cancel()
                        }
                    }
                    Rectangle {
                        objectName: "StartReturnOpenButton"
                        x: 320 - 140
                        width: 140
                        height: 32
                        radius: 4
                        color: openArea.containsMouse ? Theme.warning : Theme.return_button

                        Text {
                            anchors.centerIn: parent
                            font.pixelSize: 12
                            color: Theme.text_on_accent
                            text: "Open Return Page"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        MouseArea {
                            id: openArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.accept()
                        }
                        FocusRing {
                            id: openRing
                            objectName: "StartReturnOpenFocus"
                            onPressed: dialog.accept()
                        }
                    }
                }
            }
        }
    }
}
