import QtQuick
import Merrowin.Window
import Merrowin

// The board's frame: the option grids, the side panels and the card board,
// whose cards sit on a grid of 2 or 3 columns.
Rectangle {
    id: area
    objectName: "BoardArea"

    width: 1128
    height: WindowState.board_height
    color: Theme.board_bg
    radius: 8

    readonly property int columns: WindowState.board_columns
    readonly property real board_width: WindowState.board_width
    readonly property real card_width: (board_width - 12 * (columns + 1)) / columns
    readonly property real content_height: (MainWindow.cards.count + columns - 1) / columns * 208 + 12
    // The archived-results footer's band at the bottom while it shows: the
    // board and the recipient grid both end above it, so nothing lies under it.
    readonly property real footer_room: WindowState.archived_footer_shown ? 36 : 0

    function scroll_board(toEnd) {
        cardBoard.contentY = toEnd ? Math.max(0, cardBoard.contentHeight - cardBoard.height) : 0
    }

    Loader {
        active: MainWindow.show_option_grid && MainWindow.show_recipient_grid
        sourceComponent: RecipientTilePanel { footer_room: area.footer_room }
    }
    Loader {
        active: MainWindow.sidebar_visible
        sourceComponent: RecipientSidebarOverlay {}
    }
    // A loader given a size sizes its item, so the loaded parts take the
    // board's size from it.
    Loader {
        width: 1128
        height: area.height
        active: MainWindow.show_option_grid && !MainWindow.show_recipient_grid
        sourceComponent: ProductListView {}
    }
    Loader {
        x: 802; y: 6; width: 320
        height: area.height - 12
        active: MainWindow.product_detail_visible && !MainWindow.show_option_grid
        sourceComponent: ProductDetailPanel {}
    }

    // Only the tiles in and near the viewport exist; each cell holds its tile
    // 12 px in from the cell's top-left corner, so tiles sit at
    // 12 + column × (width + 12) and rows 208 apart. The footer makes up the
    // board's real-valued content height.
    GridView {
        id: cardBoard
        objectName: "CardBoard"
        width: area.board_width
        height: area.height - area.footer_room
        visible: !MainWindow.show_option_grid
        enabled: !MainWindow.show_option_grid
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: area.card_width + 12
        cellHeight: 208
        cacheBuffer: 208
        model: MainWindow.cards
        footer: Item {
            width: 1
            height: area.content_height - Math.ceil(MainWindow.cards.count / area.columns) * 208
        }
        delegate: Item {
            id: cell
            required property int index
            required property var model
            width: cardBoard.cellWidth
            height: 208
            CardTile {
                card_index: cell.index
                row: cell.model
                x: 12; y: 12
                width: cell.width - 12
                height: 196
                onAdd_item: (key) => MainWindow.raise_card_add_item(card_index, key)
                onArchive: (key) => MainWindow.raise_card_archive(card_index, key)
                onArchive_now: (key) => MainWindow.raise_card_archive_now(card_index, key)
                onUnarchive: (key) => MainWindow.raise_card_unarchive(card_index, key)
                onJump_to_recipient: (recipientId) => MainWindow.raise_card_jump_to_recipient(recipientId)
                onCopy_email: (key) => MainWindow.raise_card_copy_email(card_index, key)
                onLoad_notes: (key) => MainWindow.raise_card_load_notes(card_index, key)
                onOpen_discord_dm: (key) => MainWindow.raise_card_open_discord_dm(card_index, key)
                onOpen_github_issue: (key) => MainWindow.raise_card_open_github_issue(card_index, key)
                onOpen_shopify_customer: (key) => MainWindow.raise_card_open_shopify_customer(card_index, key)
                onOpen_shopify_order: (key) => MainWindow.raise_card_open_shopify_order(card_index, key)
                onPick_recipient: (key) => MainWindow.raise_pick_recipient_clicked(card_index, key)
                onRefresh: (key) => MainWindow.raise_card_refresh(card_index, key)
            }
        }

        Loader {
            active: MainWindow.cards.count === 0 && MainWindow.search_text === "" && !MainWindow.show_option_grid
            y: (area.content_height - area.height) / 2
            width: area.board_width
            height: area.height
            sourceComponent: BoardEmptyState {}
        }
        Loader {
            active: MainWindow.cards.count === 0 && MainWindow.search_text !== "" && !MainWindow.show_option_grid
            y: (area.content_height - area.height) / 2
            width: area.board_width
            height: area.height
            sourceComponent: RecipientSearchEmptyNotice {}
        }
    }
}
