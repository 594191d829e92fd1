import QtQuick
import Merrowin.Window
import Merrowin

// The "Shipment Product Lookup" dialog over the whole window. Made when it
// first opens, it stays (the window hides it while
// MainWindow.lookup_modal_open is false), so the state `ProductLookupDialogBase` holds
// outlives each opening; the window's lookup properties
// (MainWindow.lookup_search_text, MainWindow.lookup_expanded_product_id, …) are the dialog's
// own under the same names. Its parts raise the eight signals, which the
// window forwards. Its touch areas hover only while it shows, so the one the
// pointer rested on as it hid is not lit at the next opening. UI thread.
ProductLookupDialogBase {
    id: lookup
    objectName: "ProductLookupDialog"

    // The focused input went out of sight with the dialog: the keys go home.
    onVisibleChanged: if (!visible) MainWindow.reset_focus_from_ui()

    Rectangle {
        objectName: "lookup-backdrop"
        anchors.fill: parent
        color: Theme.backdrop

        MouseArea {
            objectName: "lookup-backdrop-area"
            anchors.fill: parent
            onClicked: lookup.close_clicked()
        }
        // One click outside the panel closes the dialog, as the picker's and
        // the settings' backdrops do.
        FocusScope {
            id: keyScope
            objectName: "lookup-key-scope"
            anchors.fill: parent
            // No tab stop: it draws nothing, so a stop here would be unseen.
            activeFocusOnTab: false
            Keys.onPressed: (event) => {
                if (event.text === "\u001b") {
                    event.accepted = true
                    lookup.close_clicked()
                }
            }
        }

        Rectangle {
            objectName: "lookup-panel"
            x: (lookup.width - 480) / 2
            y: (lookup.height - 580) / 2
            width: 480
            height: 580
            radius: 12
            color: Theme.surface

            // Keeps presses on the panel away from the backdrop.
            MouseArea { anchors.fill: parent }

            Text {
                objectName: "lookup-title"
                x: 24; y: 20
                text: "Shipment Product Lookup"
                color: Theme.text_on_accent
                font.pixelSize: 18
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "lookup-card-line"
                x: 24; y: 46
                text: "Adding item to " + lookup.lookup_card_name
                color: Theme.text_secondary
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                objectName: "lookup-close-button"
                x: 440; y: 12; width: 28; height: 28
                radius: 14
                color: closeArea.containsMouse ? Theme.hover : Theme.transparent
                Text {
                    anchors.fill: parent
                    text: "X"
                    color: Theme.text_secondary
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                MouseArea {
                    id: closeArea
                    objectName: "lookup-close-area"
                    anchors.fill: parent
                    // Hover ends as the dialog hides (above).
                    hoverEnabled: visible
                    cursorShape: Qt.PointingHandCursor
                    onClicked: lookup.close_clicked()
                }
            }
            Loader {
                x: 0; y: 76; width: 480; height: 504
                active: !MainWindow.lookup_create_product_open
                sourceComponent: ProductLookupBody { dialog: lookup }
            }
            Loader {
                x: 0; y: 76; width: 480; height: 504
                active: MainWindow.lookup_create_product_open
                sourceComponent: CreateProductForm { dialog: lookup }
            }
        }
    }
}
