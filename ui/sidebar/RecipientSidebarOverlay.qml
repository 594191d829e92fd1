import QtQuick
import Merrowin.Window
import Merrowin

// Hosts the recipient sidebar beside the board: gives it its place, the
// window's sidebar properties, and turns its requests into window callbacks
// carrying the open recipient's id (read at the moment of the request).
Item {
    id: overlay
    objectName: "RecipientSidebarOverlay"
    required property var windowRoot
    readonly property alias panel: panel

    RecipientSidebar {
        id: panel
        x: 802
        y: 6
        width: 320
        height: (MainWindow.show_filtered_breadcrumb ? 596 : 628) - 12

        avatar: MainWindow.sidebar_avatar_url
        has_avatar: MainWindow.sidebar_has_avatar
        initial: MainWindow.sidebar_initial
        name: MainWindow.sidebar_name
        has_recipient: MainWindow.sidebar_has_recipient
        discord_username: MainWindow.sidebar_discord_username
        email: MainWindow.sidebar_email
        shopify_url: MainWindow.sidebar_shopify_url
        link: MainWindow.sidebar_link
        purpose: MainWindow.sidebar_purpose
        purpose_color: MainWindow.sidebar_purpose_color
        purpose_options: MainWindow.purpose_options
        rx_od: MainWindow.sidebar_rx_od
        rx_os: MainWindow.sidebar_rx_os

        onCopy_rx: MainWindow.raise_sidebar_copy_rx(MainWindow.sidebar_recipient_id)
        onClose: MainWindow.raise_breadcrumb_back()
        onSave_discord_username: (value) => MainWindow.raise_sidebar_save_discord_username(MainWindow.sidebar_recipient_id, value)
        onSave_purpose: (value) => MainWindow.raise_sidebar_save_purpose(MainWindow.sidebar_recipient_id, value)
        onSave_rx_od: (value) => MainWindow.raise_sidebar_save_rx_od(MainWindow.sidebar_recipient_id, value)
        onSave_rx_os: (value) => MainWindow.raise_sidebar_save_rx_os(MainWindow.sidebar_recipient_id, value)
        onView_link: MainWindow.raise_sidebar_view_link(MainWindow.sidebar_recipient_id)
        onView_profile: MainWindow.raise_sidebar_view_profile(MainWindow.sidebar_recipient_id)

        // The editors' flags and working values live in the window, so they
        // survive the panel being hidden and shown again.
        property list<QtObject> links: [
            TwoWayLink { window_object: MainWindow; window_property: "editing_discord_username"; item: panel; item_property: "editing_discord_username" },
            TwoWayLink { window_object: MainWindow; window_property: "editing_purpose"; item: panel; item_property: "editing_purpose" },
            TwoWayLink { window_object: MainWindow; window_property: "editing_rx_od"; item: panel; item_property: "editing_rx_od" },
            TwoWayLink { window_object: MainWindow; window_property: "editing_rx_os"; item: panel; item_property: "editing_rx_os" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_discord_username_input"; item: panel; item_property: "discord_username_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_purpose_input"; item: panel; item_property: "purpose_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_rx_od_input"; item: panel; item_property: "rx_od_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_rx_os_input"; item: panel; item_property: "rx_os_input" }
        ]
    }
}
