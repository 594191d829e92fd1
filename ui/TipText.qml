import QtQuick
import QtQuick.Controls

// One line of text cut with an ellipsis at its width, so it never runs out
// of its panel; while the pointer rests on a cut line, a tooltip shows the
// whole text.
Text {
    id: line
    elide: Text.ElideRight

    HoverHandler { id: hover }
    ToolTip {
        objectName: line.objectName + "-tip"
        text: line.text
        visible: hover.hovered && line.truncated
    }
}
