import QtQuick
import Merrowin

// One status chip: a pill with its row's label and, while the row counts
// anything, a count badge. Its look comes from the row alone.
Rectangle {
    id: chipItem
    objectName: "StatusChipItem"
    required property var model
    required property int index
    readonly property var chip: model
    readonly property bool has_count: chip.count > 0
    signal clicked(int index)

    width: label.implicitWidth + (has_count ? 50 : 20)
    height: 26
    radius: 13
    color: chip.selected ? chip.color : Theme.raised

    Text {
        id: label
        objectName: "StatusChipLabel"
        x: 10
        y: (26 - height) / 2
        text: chipItem.chip.label
        font.pixelSize: 11
        color: chipItem.chip.selected ? Theme.text_on_accent : Theme.text_secondary
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Loader {
        x: 10 + label.implicitWidth + 5
        y: 4
        active: chipItem.has_count
        sourceComponent: Rectangle {
            objectName: "StatusChipCount"
            width: 28
            height: 18
            radius: 9
            color: chipItem.chip.selected ? Theme.chip_count_selected : Theme.hover

            Text {
                objectName: "StatusChipCountText"
                x: 4
                y: (18 - height) / 2
                width: 20
                text: chipItem.chip.count.toString()
                font.pixelSize: 9
                color: chipItem.chip.selected ? Theme.text_on_accent : Theme.chip_count_text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    MouseArea {
        objectName: "StatusChipTouch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chipItem.clicked(chipItem.index)
    }
}
