import QtQuick

// The filter breadcrumb above the board: back arrow, the filter's label and,
// while the board is filtered by a product or unit, ">" and its name.
Rectangle {
    objectName: "Breadcrumb"
    width: 1128
    height: 32
    color: "#1a1e2a"

    Row {
        leftPadding: 12
        spacing: 12
        height: 32

        Rectangle {
            objectName: "BreadcrumbBack"
            width: 28
            height: 28
            radius: 4
            color: backTouch.containsMouse ? "#2d3348" : "transparent"

            Text {
                anchors.centerIn: parent
                text: "\u2190"
                font.pixelSize: 13
                color: "#8a92a8"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MouseArea {
                id: backTouch
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: mw.raise_breadcrumb_back()
            }
        }

        Text {
            objectName: "BreadcrumbLabel"
            height: 32
            text: mw.filtered_label
            font.pixelSize: 13
            color: "#e0e4f0"
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Loader {
            active: mw.breadcrumb_label !== ""
            sourceComponent: Text {
                objectName: "BreadcrumbChevron"
                height: 32
                text: ">"
                font.pixelSize: 13
                color: "#8a92a8"
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Loader {
            active: mw.breadcrumb_label !== ""
            sourceComponent: Text {
                objectName: "BreadcrumbDetail"
                height: 32
                text: mw.breadcrumb_label
                font.pixelSize: 13
                color: "#e0e4f0"
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
