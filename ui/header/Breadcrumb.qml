import QtQuick
import Merrowin.Window
import Merrowin

// The filter breadcrumb above the board: back arrow, the filter's label and,
// while the board is filtered by a product or unit, ">" and its name. The
// parts are packed from the left, 12 apart; an empty label keeps its gaps.
Rectangle {
    objectName: "Breadcrumb"
    width: 1128
    height: 32
    color: Theme.window_bg

    readonly property real chevron_x: label.x + label.implicitWidth + 12

    Rectangle {
        objectName: "BreadcrumbBack"
        x: 12
        width: 28
        height: 28
        radius: 4
        color: backTouch.containsMouse ? Theme.raised : "transparent"

        Text {
            anchors.centerIn: parent
            text: "\u2190"
            font.pixelSize: 13
            color: Theme.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: backTouch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: MainWindow.raise_breadcrumb_back()
        }
    }

    Text {
        id: label
        objectName: "BreadcrumbLabel"
        x: 52
        height: 32
        text: MainWindow.filtered_label
        font.pixelSize: 13
        color: Theme.text_primary
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Loader {
        id: chevron
        x: parent.chevron_x
        active: MainWindow.breadcrumb_label !== ""
        sourceComponent: Text {
            objectName: "BreadcrumbChevron"
            height: 32
            text: ">"
            font.pixelSize: 13
            color: Theme.text_secondary
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader {
        x: chevron.x + chevron.width + 12
        active: MainWindow.breadcrumb_label !== ""
        sourceComponent: Text {
            objectName: "BreadcrumbDetail"
            height: 32
            text: MainWindow.breadcrumb_label
            font.pixelSize: 13
            color: Theme.text_primary
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
