import QtQuick
import Merrowin

// The product detail's footer: "Change state" while a unit is selected, and
// "Archive product". Side by side, each button takes its label's width and
// half of the room left.
Item {
    id: footer
    objectName: "footer-row"
    required property ProductDetailBase detail

    readonly property bool with_change_state: detail.selected_serial !== ""
    readonly property real inner_width: width - 24
    readonly property real spare: inner_width - 8 - changeLabel.width - archiveLabel.width
    readonly property real change_width: changeLabel.width + spare / 2

    TextMetrics { id: changeLabel; font.pixelSize: 12; text: "Change state" }
    TextMetrics { id: archiveLabel; font.pixelSize: 12; text: "Archive product" }

    Loader {
        active: footer.with_change_state
        x: 12
        y: 6
        width: footer.change_width
        height: 36
        sourceComponent: ChangeStateButton { detail: footer.detail }
    }

    Rectangle {
        objectName: "archive-button"
        x: footer.with_change_state ? 12 + footer.change_width + 8 : 12
        y: 6
        width: footer.with_change_state ? footer.inner_width - footer.change_width - 8 : footer.inner_width
        height: 36
        radius: 4
        border.width: 1
        border.color: Theme.archive_amber
        color: archiveTouch.pressed ? Theme.archive_amber
                                    : (archiveTouch.containsMouse ? Theme.archive_hover : Theme.transparent)

        Text {
            objectName: "archive-text"
            anchors.fill: parent
            text: "Archive product"
            color: archiveTouch.pressed ? Theme.text_on_accent : Theme.archive_amber
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: archiveTouch
            objectName: "archive-touch"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: footer.detail.archive_product(footer.detail.product_id)
        }
    }
}
