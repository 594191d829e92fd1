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
    readonly property color accent_pressed: "#3d5bcc"
    readonly property color accent_disabled: "#3a5299"
    readonly property color warning_fill: "#4a2810"
    readonly property color warning_fill_hover: "#5a3818"
    readonly property color success_fill: "#1a3a1a"
    readonly property color error_text: "#ef5350"

    // Header, tabs and chips.
    readonly property color header_button: "#1e2235"
    readonly property color tab_active: "#252a3a"
    readonly property color tab_hint: "#3a5a9f"
    readonly property color chip_count_selected: "#33ffffff"
    readonly property color chip_count_text: "#6a7490"
    // Secondary buttons, selected rows and tiles, dialog panels.
    readonly property color secondary_fill: "#2a3050"

    // Cards: the unassigned header, the stale badge, the status pills
    // ([background, text] by status; any other status gets accent_fill and
    // link) and the item squares' palette by colour index.
    readonly property color unassigned_fill: "#3a2a10"
    readonly property color stale_fill: "#3a2a00"
    readonly property var status_pills: ({
        "Packing": ["#2a8a8a", "#7edcdc"],
        "In Transit": ["#7a6520", "#dcc070"],
        "Delivered": ["#1a7a1a", "#70dc70"],
        "Return Created": ["#8a5020", "#dcaa70"],
        "Return Underway": ["#7a4a10", "#dca060"],
        "Returned": ["#5a2a6a", "#c080dc"]
    })
    readonly property var square_palette: ["#2a3560", "#3a2a50", "#2a4a3a", "#4a3a2a", "#2a3a4a", "#4a2a3a", "#3a4a2a"]
    readonly property color square_fallback: "#2a4a4a"

    // Card notes popup, toast and start-return dialog.
    readonly property color toast_info: "#e04a7cff"
    readonly property color toast_warning: "#ccf0a030"
    readonly property color toast_undo_fill: "#30ffffff"
    readonly property color return_button: "#c07820"

    // Unit state and delete-item dialogs.
    readonly property color dialog_divider: "#3a4060"
    readonly property color state_returned: "#5a2a6a"
    readonly property color state_returned_idle: "#2d1535"
    readonly property color state_processing: "#2a5a6a"
    readonly property color state_processing_idle: "#153040"
    readonly property color state_available: "#2d6b2d"
    readonly property color state_available_idle: "#153015"
    readonly property color state_delivered: "#1a7a1a"
    readonly property color state_delivered_idle: "#153a15"
    readonly property color delete_confirm: "#c62828"
    readonly property color delete_confirm_hover: "#ef5350"

    // Product detail.
    readonly property color archive_amber: "#c0a060"
    readonly property color archive_hover: "#3a2a1a"
}
