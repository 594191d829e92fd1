import QtQuick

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
        height: (mw.show_filtered_breadcrumb ? 596 : 628) - 12

        avatar: mw.sidebar_avatar_url
        has_avatar: mw.sidebar_has_avatar
        initial: mw.sidebar_initial
        name: mw.sidebar_name
        has_recipient: mw.sidebar_has_recipient
        discord_username: mw.sidebar_discord_username
        email: mw.sidebar_email
        shopify_url: mw.sidebar_shopify_url
        link: mw.sidebar_link
        purpose: mw.sidebar_purpose
        purpose_color: mw.sidebar_purpose_color
        purpose_options: mw.purpose_options
        rx_od: mw.sidebar_rx_od
        rx_os: mw.sidebar_rx_os

        onCopy_rx: mw.raise_sidebar_copy_rx(mw.sidebar_recipient_id)
        onClose: mw.raise_breadcrumb_back()
        onSave_discord_username: (value) => mw.raise_sidebar_save_discord_username(mw.sidebar_recipient_id, value)
        onSave_purpose: (value) => mw.raise_sidebar_save_purpose(mw.sidebar_recipient_id, value)
        onSave_rx_od: (value) => mw.raise_sidebar_save_rx_od(mw.sidebar_recipient_id, value)
        onSave_rx_os: (value) => mw.raise_sidebar_save_rx_os(mw.sidebar_recipient_id, value)
        onView_link: mw.raise_sidebar_view_link(mw.sidebar_recipient_id)
        onView_profile: mw.raise_sidebar_view_profile(mw.sidebar_recipient_id)

        // The editors' flags and working values live in the window, so they
        // survive the panel being hidden and shown again.
        property list<QtObject> links: [
            TwoWayLink { window_object: mw; window_property: "editing_discord_username"; item: panel; item_property: "editing_discord_username" },
            TwoWayLink { window_object: mw; window_property: "editing_purpose"; item: panel; item_property: "editing_purpose" },
            TwoWayLink { window_object: mw; window_property: "editing_rx_od"; item: panel; item_property: "editing_rx_od" },
            TwoWayLink { window_object: mw; window_property: "editing_rx_os"; item: panel; item_property: "editing_rx_os" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_discord_username_input"; item: panel; item_property: "discord_username_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_purpose_input"; item: panel; item_property: "purpose_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_rx_od_input"; item: panel; item_property: "rx_od_input" },
            TwoWayLink { window_object: overlay.windowRoot; window_property: "sidebar_rx_os_input"; item: panel; item_property: "rx_os_input" }
        ]
    }
}
