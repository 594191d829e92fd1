import QtQuick
import QtQuick.Controls
import Merrowin

// One card of the board. The board places and sizes it and hands it its model
// row (`row`) and the row's index (`card_index`). The tile shows the row and is
// the one way from its parts, its action menu, its notes popup and its item
// squares to the window: each of them raises one of the tile's callbacks
// (declared in `CardTileBase`, with what its parts read) with the card's key, which the board turns into the window callback
// of that action with the card's index, so the handler acts on that card
// wherever it has moved. A popup passes
// the key of the card it was opened for; a row that comes to hold another
// card closes the tile's popups. UI thread only.
CardTileBase {
    id: cardTile
    objectName: "CardTile"
    height: 196
    opacity: (row?.archive_state ?? 0) > 0 ? 0.5 : 1

    // Builds a fresh popup from the file `url` on the card, at the place it
    // declares, after closing the earlier one of its kind. A popup destroys
    // itself once closed. The component is made at the click rather than
    // kept in every tile: the engine caches the compiled file, and most
    // tiles never open a popup.
    function show_popup(url, previous, policy) {
        const popup = Qt.createComponent(url).createObject(cardBackground, { tile: cardTile, card_key: card_key })
        if (previous)
            previous.close()
        popup.closePolicy = policy
        popup.open()
        return popup
    }
    function open_notes() {
        notes_popup = show_popup("CardNotesPopup.qml", notes_popup, Popup.CloseOnPressOutside)
        load_notes(card_key)
    }
    function open_menu() {
        menu_popup = show_popup("CardActionsMenu.qml", menu_popup, Popup.CloseOnPressOutside | Popup.CloseOnEscape)
    }
    Rectangle {
        id: cardBackground
        objectName: "card-background"
        width: cardTile.width
        height: 196
        color: Theme.surface
        radius: 10

        // Nothing reaches into the rounded corners, so a rectangular clip
        // cuts exactly what the rounded card would.
        Item {
            id: cardClip
            objectName: "card-clip"
            width: cardTile.width
            height: 196
            clip: true

            readonly property real header_height: recipientRow.height

            MouseArea {
                id: cardHoverArea
                objectName: "card-hover-area"
                width: cardTile.width
                height: 196
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            MouseArea {
                objectName: "recipient-header-area"
                width: cardTile.width
                height: 38
                // A card without a recipient has no recipient view to lead to.
                cursorShape: cardTile.is_unassigned ? Qt.ArrowCursor : Qt.PointingHandCursor
                onClicked: cardTile.jump_to_recipient(cardTile.row?.recipient_id ?? "")
            }
            CardRoundButton {
                id: notesButton
                objectName: "notes-button"
                x: cardTile.width - 54
                y: 8
                label: "i"
                label_italic: true
                label_color: Theme.text_muted
                onClicked: cardTile.open_notes()
            }
            CardRoundButton {
                id: menuButton
                objectName: "menu-button"
                x: cardTile.width - 30
                y: 8
                label: "..."
                label_color: Theme.text_secondary
                warning: cardTile.row?.refresh_error ?? false
                onClicked: cardTile.open_menu()
            }
            Loader {
                x: cardTile.width - 64
                y: 40
                active: cardTile.is_stale
                sourceComponent: CardBadge {
                    objectName: "StaleBadge"
                    width: 50
                    color: Theme.stale_fill
                    text: cardTile.stale_label
                    text_color: Theme.warning
                }
            }
            Loader {
                x: cardTile.width - 82
                y: 36
                active: cardTile.show_error
                sourceComponent: CardBadge {
                    objectName: "RetryButton"
                    width: 66
                    color: Theme.error_fill
                    text: cardTile.retry_label
                    text_color: Theme.error_text
                    clickable: true
                    onClicked: cardTile.refresh(cardTile.card_key)
                }
            }

            // The content stack: four rows from the top, 4 apart, from y 8.
            CardRecipientRow {
                id: recipientRow
                x: 12
                y: 8
                width: cardTile.width - 24
                buttons_x: notesButton.x - x
                tile: cardTile
            }
            CardStatusRow {
                x: 12
                y: recipientRow.y + recipientRow.height + 4
                width: cardTile.width - 24
                tile: cardTile
            }
            Text {
                id: itemsLabel
                objectName: "items-label"
                readonly property string label: cardTile.row?.item_display_label ?? ""
                x: 12
                y: recipientRow.y + recipientRow.height + 4 + 22 + 4
                width: cardTile.width - 24
                height: 16
                font.pixelSize: 12
                color: label !== "" ? Theme.text_secondary : Theme.text_muted
                elide: Text.ElideRight
                text: label !== "" ? label : "No items added"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            CardSquaresRow {
                x: 12
                y: itemsLabel.y + 16 + 4
                width: cardTile.width - 24
                tile: cardTile
                card_hovered: cardHoverArea.containsMouse || notesButton.hovered || menuButton.hovered
                              || recipientRow.avatar_hovered
            }
            Loader {
                x: 12
                y: 42
                active: recipientRow.avatar_hovered && cardTile.purpose_label !== ""
                sourceComponent: PurposeBadge { text: cardTile.purpose_label }
            }
        }
    }
}
