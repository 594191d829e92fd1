import QtQuick

// The recipient grid of the by-recipient view, bound to the window: its size
// follows the sidebar and the breadcrumb, its selection the sidebar's
// recipient, and a tile click becomes `tile-clicked`.
Item {
    objectName: "RecipientTilePanel"
    width: mw.sidebar_visible ? 798 : 1128
    height: mw.show_filtered_breadcrumb ? 596 : 628

    RecipientTileList {
        x: 0
        y: 0
        width: parent.width
        height: parent.height
        tiles: mw.recipient_tiles
        row_count: mw.recipient_tiles_row_count
        selected_key: mw.sidebar_recipient_id
        onTile_clicked: (key) => mw.raise_tile_clicked(key)
    }
}
