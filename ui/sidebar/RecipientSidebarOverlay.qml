import QtQuick
import Merrowin.Window
import Merrowin

// Hosts the recipient sidebar beside the board: gives it its place, the
// window's sidebar properties, and turns its requests into window callbacks
// carrying the open recipient's id (read at the moment of the request).
Item {
    id: overlay
    objectName: "RecipientSidebarOverlay"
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
        // survive the panel being hidden and shown again; each is linked
        // both ways, and the window's value wins when the panel is made.
        Binding on editing_discord_username { value: MainWindow.editing_discord_username }
        onEditing_discord_usernameChanged: MainWindow.editing_discord_username = editing_discord_username
        Binding on editing_purpose { value: MainWindow.editing_purpose }
        onEditing_purposeChanged: MainWindow.editing_purpose = editing_purpose
        Binding on editing_rx_od { value: MainWindow.editing_rx_od }
        onEditing_rx_odChanged: MainWindow.editing_rx_od = editing_rx_od
        Binding on editing_rx_os { value: MainWindow.editing_rx_os }
        onEditing_rx_osChanged: MainWindow.editing_rx_os = editing_rx_os
        Binding on discord_username_input { value: WindowState.sidebar_discord_username_input }
        onDiscord_username_inputChanged: WindowState.sidebar_discord_username_input = discord_username_input
        Binding on purpose_input { value: WindowState.sidebar_purpose_input }
        onPurpose_inputChanged: WindowState.sidebar_purpose_input = purpose_input
        Binding on rx_od_input { value: WindowState.sidebar_rx_od_input }
        onRx_od_inputChanged: WindowState.sidebar_rx_od_input = rx_od_input
        Binding on rx_os_input { value: WindowState.sidebar_rx_os_input }
        onRx_os_inputChanged: WindowState.sidebar_rx_os_input = rx_os_input
    }
}
