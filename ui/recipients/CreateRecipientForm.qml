import QtQuick
import Merrowin.Window
import Merrowin

// The picker's create face: the new recipient's name (the window root holds
// it, so leaving the face loses nothing), the note that the Shopify profile
// comes from the card's order, and "Back to List" / "Create & Assign" at the
// bottom of the face. Return in the name goes on to the picker, which
// creates and assigns.
Item {
    id: form
    objectName: "CreateRecipientForm"

    // The face opens with the caret in the name, so Return creates at once.
    Component.onCompleted: nameInput.forceActiveFocus()

    FormLabel {
        id: nameLabel
        text: "Recipient Name"
    }

    Rectangle {
        id: nameBox
        objectName: "CreateRecipientNameBox"
        y: nameLabel.height + 12
        width: 368
        height: 32
        radius: 4
        color: Theme.window_bg
        border.width: 1
        border.color: Theme.hover

        TextInput {
            id: nameInput
            objectName: "CreateRecipientNameInput"
            x: 8
            width: 352
            height: 32
            clip: true
            text: WindowState.picker_new_recipient_name
            color: Theme.text_primary
            font.pixelSize: 13
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            selectionColor: Theme.selection
            selectedTextColor: StylePalette.selection_text_color
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: text
            onTextEdited: WindowState.picker_new_recipient_name = text
        }
    }

    FormLabel {
        id: urlLabel
        y: nameBox.y + 32 + 12
        text: "Shopify Profile URL"
    }

    FormLabel {
        objectName: "CreateRecipientUrlHint"
        y: urlLabel.y + urlLabel.height + 12
        text: "Auto-filled from order"
        color: Theme.text_muted
        font.pixelSize: 12
    }

    Item {
        objectName: "CreateRecipientButtonRow"
        y: form.height - 32
        width: 368
        height: 32

        FormButton {
            objectName: "BackToListButton"
            width: 180
            color: hovered ? Theme.hover : Theme.raised
            label: "Back to List"
            label_color: Theme.text_secondary
            onClicked: WindowState.picker_create_mode = false
        }
        FormButton {
            objectName: "CreateAndAssignButton"
            x: 188
            width: 180
            color: hovered ? Theme.accent_hover : Theme.accent
            label: "Create & Assign"
            label_color: Theme.text_on_accent
            label_weight: 600
            onClicked: WindowState.picker_create_and_assign()
        }
    }

    component FormLabel: Text {
        width: 368
        color: Theme.text_secondary
        font.pixelSize: 11
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component FormButton: Rectangle {
        id: button
        property string label: ""
        property color label_color
        property int label_weight: Font.Normal
        readonly property bool hovered: touch.containsMouse
        signal clicked()

        height: 32
        radius: 4

        Text {
            anchors.fill: parent
            text: button.label
            color: button.label_color
            font.pixelSize: 13
            font.weight: button.label_weight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
        FocusRing {
            objectName: button.objectName + "-focus"
            onPressed: button.clicked()
        }
    }
}
