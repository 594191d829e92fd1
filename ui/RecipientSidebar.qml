import QtQuick

// The recipient details panel (recipient sidebar).
// Still to come: an empty, correctly sized and named item for now.
Item {
    objectName: "RecipientSidebar"
    // The avatar as an image://mw/ URL, empty when there is none.
    property string avatar: ""
    property bool has_avatar: false
    property string initial: "?"
    property string name: ""
    property string discord_username: ""
    property string email: ""
    property string shopify_url: ""
    property string link: ""
    property string purpose: ""
    property color purpose_color: Theme.text_on_accent
    property var purpose_options: []
    property string rx_od: ""
    property string rx_os: ""
    property bool editing_discord_username: false
    property bool editing_purpose: false
    property bool editing_rx_od: false
    property bool editing_rx_os: false
    property string discord_username_input: ""
    property string rx_od_input: ""
    property string rx_os_input: ""
    signal copy_rx()
    signal close()
    signal save_discord_username(string value)
    signal save_purpose(string value)
    signal save_rx_od(string value)
    signal save_rx_os(string value)
    signal view_link()
    signal view_profile()
}
