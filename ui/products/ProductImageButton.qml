import QtQuick
import Merrowin

// The 64 x 64 picture square of the product detail: the picture, or "?"
// while the product has none, and the "U" badge while a unit is selected. A
// click anywhere on it asks for a new picture.
MouseArea {
    id: button
    objectName: "image-box-touch"
    required property ProductDetailBase detail

    width: 64
    height: 64
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    onClicked: detail.pick_image(detail.product_id)

    Rectangle {
        objectName: "image-box"
        anchors.fill: parent
        radius: 6
        color: button.containsMouse ? Theme.secondary_fill : Theme.hover

        // The provider fits the picture into the square and rounds its
        // corners, as a plain rectangular clip cannot.
        Item {
            objectName: "image-clip"
            anchors.fill: parent
            clip: true

            Loader {
                active: button.detail.has_image
                sourceComponent: Image {
                    objectName: "ProductDetailImage"
                    source: button.detail.product_image !== "" ? button.detail.product_image + "/fitted/64/6" : ""
                    width: 64
                    height: 64
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    Accessible.role: Accessible.Graphic
                }
            }
            Loader {
                active: !button.detail.has_image
                anchors.centerIn: parent
                sourceComponent: Text {
                    objectName: "ProductDetailImagePlaceholder"
                    text: "?"
                    color: Theme.text_secondary
                    font.pixelSize: 18
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Loader {
                active: button.detail.selected_serial !== ""
                x: 42
                y: 42
                sourceComponent: Rectangle {
                    objectName: "ProductDetailImageIcon"
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.accent

                    Text {
                        objectName: "unit-badge-letter"
                        anchors.centerIn: parent
                        text: "U"
                        color: Theme.text_on_accent
                        font.pixelSize: 11
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
