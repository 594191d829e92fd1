import QtQuick
import Merrowin

// The scrolling recipient grid: five columns of tiles, each placed by its own
// grid cell (the rows carry them, heading rows included), and "No recipients
// match" while there are none. Tiles are created only for what is on screen.
Rectangle {
    id: list
    objectName: "RecipientTileListFrame"
    property var tiles: null
    property int row_count: 0
    property string selected_key: ""
    signal tile_clicked(string key)

    readonly property real tile_width: (width - 72) / 5
    readonly property bool empty: !tiles || tiles.count === 0

    color: Theme.transparent

    ListView {
        id: scroll
        objectName: "RecipientTileScroll"
        width: list.width
        height: list.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A tile hangs below its slot (see the delegate), so slots just
        // above the top edge stay built while their tiles still show.
        cacheBuffer: 180
        model: list.tiles
        // The top margin, and below the last slot the last tile's own row
        // and the bottom margin: row count × 60 + 24 in all.
        header: Item { height: 12 }
        footer: Item { height: list.empty ? 12 : 72 }

        // The view stacks its slots, one per tile, and each slot is as tall
        // as the grid rows that open before its tile: the heading row and
        // the wrap of a new letter group (only the heading for the first
        // group), one where a full row wraps, none beside a tile of the same
        // row. The tile hangs at its slot's bottom edge, so it lands on row
        // `grid_row` (12 + 60 per row) as the builder numbered the rows, and
        // the view knows which tiles are on screen without reading any
        // other row.
        delegate: Item {
            id: slot
            required property int index
            required property var model
            width: 0
            height: 60 * (model.section_letter !== "" ? (index === 0 ? model.grid_row : 2)
                                                      : (model.grid_col === 0 ? 1 : 0))

            RecipientTileView {
                x: 12 + slot.model.grid_col * (list.tile_width + 12)
                y: slot.height
                row: slot.model
                tile_width: list.tile_width
                selected: slot.model.name === list.selected_key
                onClicked: (name) => list.tile_clicked(name)
            }
        }
    }

    Loader {
        active: list.empty
        y: (list.row_count * 60 + 24 - 60) / 2
        width: list.width
        height: 60
        sourceComponent: Text {
            objectName: "RecipientTileEmptyNotice"
            text: "No recipients match"
            color: Theme.text_muted
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
