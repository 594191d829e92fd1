import QtQuick
import Merrowin

// The row a stored token shows in the settings dialog instead of its input:
// "Status: Configured", "Change Token" and a two-step "Clear". It keeps no
// state: `confirming` is the modal's flag for this token, and the modal acts
// on the two clicks (one design for the Shopify and the Discord token).
Item {
    id: block
    property bool confirming: false
    signal change_clicked()
    signal clear_clicked()

    width: 432
    height: 36

    // Space-between: the width the three cells leave is shared by the three
    // gaps; the filler between label and "Change Token" is 0 wide.
    readonly property real gap: Math.max(8, (width - status.implicitWidth - 110 - 90) / 3)

    Text {
        id: status
        objectName: "token-status-label"
        height: 36
        text: "Status: Configured"
        color: Theme.success
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    SettingsDialogButton {
        objectName: "token-change-button"
        x: block.width - 90 - block.gap - 110
        width: 110
        height: 28
        label: "Change Token"
        onClicked: block.change_clicked()
    }

    SettingsDialogButton {
        id: clear
        objectName: "token-clear-button"
        x: block.width - 90
        width: 90
        height: 28
        label: block.confirming ? "Confirm Clear" : "Clear"
        label_color: block.confirming ? Theme.error : Theme.text_secondary
        idle_color: block.confirming ? Theme.error_fill : "transparent"
        hover_color: Theme.error_fill
        border.color: block.confirming || hovered ? Theme.error : Theme.hover
        onClicked: block.clear_clicked()
    }
}
