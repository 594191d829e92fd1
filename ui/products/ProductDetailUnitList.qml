import QtQuick
import QtQuick.Controls
import Merrowin

// The product detail's unit list: one row per unit, 4 px apart (a 44 px
// pitch for rows without a card line), the serial entry after the last row, and a notice while there is nothing to
// list. The list scrolls once it is longer than its area, and only the rows
// on screen exist.
Item {
    id: area
    objectName: "unit-list-area"
    required property ProductDetailBase detail

    Item {
        objectName: "unit-list-clip"
        anchors.fill: parent
        clip: true

        Loader {
            active: area.detail.unit_count === 0 && !area.detail.adding_unit
            x: 12
            y: 4
            width: area.width - 24
            sourceComponent: Text {
                objectName: "NoUnitsNotice"
                text: "No units created yet. Use + to add the first unit."
                color: Theme.text_muted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        ListView {
            id: unitList
            objectName: "unit-list"
            anchors.fill: parent
            topMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            currentIndex: -1
            model: area.detail.units
            delegate: DetailUnitRow { detail: area.detail }
            ScrollBar.vertical: ScrollBar { objectName: "unit-list-scrollbar" }

            // The serial entry's slot; without the entry, a margin under
            // the last row.
            footer: Item {
                objectName: "unit-list-footer"
                z: 2147483647
                width: area.width
                height: area.detail.adding_unit ? 40 : 12

                Loader {
                    active: area.detail.adding_unit
                    x: 12
                    width: parent.width - 24
                    sourceComponent: SerialEntry { detail: area.detail }
                    // An entry opened below a long list is brought into view.
                    onLoaded: toEnd.restart()
                }
            }
            // Once the new entry has taken its place in the list.
            Timer {
                id: toEnd
                interval: 0
                onTriggered: unitList.positionViewAtEnd()
            }
        }
    }
}
