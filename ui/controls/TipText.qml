import QtQuick
import QtQuick.Controls
import Merrowin

// One line of text cut with an ellipsis at its width, so it never runs out
// of its panel; while the pointer rests on a cut line, a tooltip in the
// window's own colours shows the whole text just below the line, wrapped so
// that it stays inside the window.
Text {
    id: line
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    HoverHandler { id: hover }
    ToolTip {
        id: tip
        objectName: line.objectName + "-tip"
        text: line.text
        visible: hover.hovered && line.truncated
        // Below the line, never over the field above it; the margins keep
        // the whole box inside the window.
        x: 0
        y: line.height + 4
        margins: 6
        padding: 6
        width: Math.min(implicitWidth, Math.max(0, (line.Window.width > 0 ? line.Window.width : implicitWidth) - 2 * margins))
        contentItem: Text {
            objectName: line.objectName + "-tip-text"
            text: tip.text
            font.pixelSize: 11
            color: Theme.text_primary
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        background: Rectangle {
            objectName: line.objectName + "-tip-box"
            color: Theme.raised
            border.color: Theme.border
            radius: 4
        }
    }
}
