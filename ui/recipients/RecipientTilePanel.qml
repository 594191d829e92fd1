import QtQuick
import Merrowin.Window
import Merrowin

// The recipient grid of the by-recipient view, bound to the window: its size
// follows the sidebar and the breadcrumb, and it ends above the
// archived-results footer while that shows; its selection is the sidebar's
// recipient (nobody once the sidebar is closed by going back), and a tile
// click becomes `tile-clicked`.
Item {
    objectName: "RecipientTilePanel"
    // The band the board keeps free at its bottom for the footer.
    required property real footer_room
    width: MainWindow.sidebar_visible ? 798 : 1128
    height: (MainWindow.show_filtered_breadcrumb ? 596 : 628) - footer_room

    RecipientTileList {
        x: 0
        y: 0
        width: parent.width
        height: parent.height
        tiles: MainWindow.recipient_tiles
        row_count: MainWindow.recipient_tiles_row_count
        selected_key: MainWindow.sidebar_recipient_id
        onTile_clicked: (key) => MainWindow.raise_tile_clicked(key)
    }
}
