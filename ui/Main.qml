import QtQuick
import QtQuick.Window

Window {
    id: root
    objectName: "MainWindow"
    title: "Merrowin"
    width: 1200
    height: 760
    minimumWidth: 1200
    maximumWidth: 1200
    minimumHeight: 760
    maximumHeight: 760
    visible: true

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
    }
}
