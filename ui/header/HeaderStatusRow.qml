import QtQuick
import Merrowin.Window
import Merrowin

// The header's status row: the Settings pill, the connection dot and text.
// Cells are packed from the left, 8 apart.
Row {
    id: row
    objectName: "HeaderStatusRow"
    width: 1200
    height: 18
    spacing: 8

    readonly property var connection_texts: ["Not configured", "Connecting...", "Connected", "Disconnected", "Connected (no Shopify)"]
    readonly property var dot_colors: [Theme.neutral, Theme.pending, Theme.success, Theme.error, Theme.pending]
    readonly property int status_code: MainWindow.connection_status >= 0 && MainWindow.connection_status <= 4 ? MainWindow.connection_status : 3
    // Breathes while connected with queued edits; otherwise exactly 1.
    readonly property bool pulsing: MainWindow.connection_status === 2 && MainWindow.pending_edit_count > 0
    property real pulse_clock_ms: 0

    Loader {
        active: WindowState.show_settings_button
        sourceComponent: SettingsButton {}
    }

    Item {
        objectName: "StatusDot"
        y: 5
        width: 8
        height: 8
        opacity: row.pulsing ? 0.7 + 0.3 * Math.sin(2 * Math.PI * row.pulse_clock_ms / 1500) : 1

        Rectangle {
            width: 8
            height: 8
            radius: 4
            color: row.dot_colors[row.status_code]
        }
    }

    Text {
        objectName: "ConnectionLabel"
        height: 18
        color: Theme.text_muted
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        text: row.connection_texts[row.status_code]
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    FrameAnimation {
        running: row.pulsing
        onTriggered: row.pulse_clock_ms = elapsedTime * 1000
    }
}
