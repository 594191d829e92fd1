pragma Singleton
import QtQuick

// The window's named colours. Components read them here rather than
// repeating literals, so a shade changes in one place.
QtObject {
    // Surfaces, darkest first.
    readonly property color board_bg: "#12151f"
    readonly property color window_bg: "#1a1e2a"
    readonly property color surface: "#242838"
    readonly property color raised: "#2d3348"
    readonly property color hover: "#3a4060"
    readonly property color border: "#4a5578"
    readonly property color transparent: "#00000000"
    readonly property color backdrop: "#66000000"
    readonly property color backdrop_strong: "#80000000"

    // Text.
    readonly property color text_primary: "#e0e4f0"
    readonly property color text_body: "#c0c8da"
    readonly property color text_secondary: "#8a92a8"
    readonly property color text_muted: "#6b7590"
    readonly property color text_on_accent: "#ffffff"
    readonly property color text_disabled: "#555555"
    readonly property color link: "#7ea8ff"
    readonly property color selection: "#0078d4"

    // Accents and states.
    readonly property color accent: "#4a7cff"
    readonly property color accent_hover: "#3a6aee"
    readonly property color accent_fill: "#2a3560"
    readonly property color warning: "#f0a030"
    readonly property color error: "#e05050"
    readonly property color error_fill: "#3a1a1a"
    readonly property color success: "#4caf50"
    readonly property color pending: "#f0c040"
    readonly property color neutral: "#666666"

    // Product detail.
    readonly property color detail_selected: "#2a3050"
    readonly property color accent_dimmed: "#3a5299"
    readonly property color archive_amber: "#c0a060"
    readonly property color archive_hover: "#3a2a1a"
}
