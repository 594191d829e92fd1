import QtQuick
import Merrowin

// A card's status row: the status pill, coloured by the exact status text,
// then the status date.
Item {
    id: statusRow
    objectName: "status-row"
    required property CardTileBase tile

    height: 22

    // [background, text] of the pill; any other status gets the default pair.
    readonly property var colors: {
        const status = tile.status_pill
        const table = Theme.status_pills
        return Object.prototype.hasOwnProperty.call(table, status) ? table[status] : [Theme.accent_fill, Theme.link]
    }

    Rectangle {
        id: statusPill
        objectName: "status-pill"
        width: statusPillText.implicitWidth + 16
        height: 22
        radius: 11
        color: statusRow.colors[0]

        Text {
            id: statusPillText
            objectName: "status-pill-text"
            x: 8
            width: implicitWidth
            height: 22
            font.pixelSize: 12
            color: statusRow.colors[1]
            verticalAlignment: Text.AlignVCenter
            text: statusRow.tile.status_pill
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        objectName: "status-date"
        x: statusPill.width + 6
        width: Math.max(0, statusRow.width - x)
        height: 22
        font.pixelSize: 12
        color: Theme.text_muted
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: statusRow.tile.status_date
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
