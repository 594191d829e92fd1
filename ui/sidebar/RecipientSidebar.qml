import QtQuick
import QtQuick.Controls
import Merrowin

// The recipient details panel. Its host binds every input to a window
// property and links the editing flags and the `*_input` drafts both ways
// with the window, so the panel keeps no copy of its own: an editor left open
// is open again when the panel is shown again, and clearing a flag from the
// application closes it here. The panel's requests leave as its eight
// signals, which the host turns into window callbacks with the recipient's id.
Rectangle {
    id: panel
    objectName: "RecipientSidebar"

    // The avatar as an image://mw/ URL, empty when there is none.
    property string avatar: ""
    property bool has_avatar: false
    property string initial: "?"
    property string name: ""
    // False for a name without a project recipient: only the name shows, and
    // nothing can be edited or copied.
    property bool has_recipient: true
    property string discord_username: ""
    property string email: ""
    property string shopify_url: ""
    property string link: ""
    property string purpose: ""
    property color purpose_color: Theme.hover
    property var purpose_options: []
    property string rx_od: ""
    property string rx_os: ""
    property bool editing_discord_username: false
    property bool editing_purpose: false
    property bool editing_rx_od: false
    property bool editing_rx_os: false
    property string discord_username_input: ""
    // The Purpose's working value; a choice in the popup saves at once, so
    // nothing is typed into it yet.
    property string purpose_input: ""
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

    // The Purpose popup opened last; a closed popup destroys itself and then
    // reads as null.
    property Popup purpose_popup: null
    // Takes the keyboard focus back from an editor or the popup.
    readonly property alias focus_scope: focusScope
    readonly property real row_width: width - 24
    readonly property bool any_editing: editing_purpose || editing_rx_od || editing_rx_os || editing_discord_username

    width: 320
    color: Theme.surface
    radius: 6

    // Inline editing of one field, named by its key ("rx_od", "rx_os",
    // "discord_username"): the value, its `<key>_input` draft, its
    // `editing_<key>` flag and its `save_<key>` signal (`save_field`). Only
    // the start of an edit and Escape copy the value into the draft; Enter
    // saves a changed draft as typed.
    function start_edit(key) {
        panel[key + "_input"] = panel[key]
        panel["editing_" + key] = true
    }
    function accept_edit(key) {
        panel["editing_" + key] = false
        const draft = panel[key + "_input"]
        if (draft !== panel[key])
            save_field(key, draft)
        focusScope.forceActiveFocus()
    }
    // Each signal named in full, so a misspelt one fails the lint.
    function save_field(key, draft) {
        if (key === "rx_od")
            panel.save_rx_od(draft)
        else if (key === "rx_os")
            panel.save_rx_os(draft)
        else if (key === "discord_username")
            panel.save_discord_username(draft)
    }
    function cancel_edit(key) {
        panel["editing_" + key] = false
        panel[key + "_input"] = panel[key]
        focusScope.forceActiveFocus()
    }
    // Closes every editor; the drafts keep their text.
    function stop_editing() {
        editing_purpose = false
        editing_rx_od = false
        editing_rx_os = false
        editing_discord_username = false
    }
    // Escape closes the open editors first, the panel only once none is open.
    function escape_pressed() {
        if (any_editing)
            stop_editing()
        else
            close()
    }

    // A fresh popup at every click, after closing the last one. The pill is
    // its parent, so it opens at its own place below the pill.
    function open_purpose_popup() {
        editing_purpose = true
        const popup = purposePopupComponent.createObject(header.pill, { sidebar: panel }) as PurposePopup
        const previous = purpose_popup
        purpose_popup = null
        if (previous)
            previous.close()
        popup.open()
        purpose_popup = popup
    }
    function choose_purpose(option) {
        editing_purpose = false
        save_purpose(option)
        const popup = purpose_popup
        purpose_popup = null
        if (popup)
            popup.close()
    }

    Component {
        id: purposePopupComponent
        PurposePopup {}
    }

    // A click on the panel outside its controls takes the keyboard focus
    // (out of an open editor too) and goes no further.
    MouseArea {
        objectName: "sidebar-click-area"
        anchors.fill: parent
        onPressed: focusScope.forceActiveFocus()
    }

    Item {
        id: focusScope
        objectName: "sidebar-focus-scope"
        width: panel.width
        height: panel.height
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (event.text !== "\u001b")
                return
            event.accepted = true
            panel.escape_pressed()
        }

        // An absent entry is invisible, so the column leaves out it and its gap.
        Column {
            objectName: "sidebar-stack"
            x: 12
            y: 12
            width: panel.row_width
            spacing: 10

            SidebarHeader {
                id: header
                width: panel.row_width
                sidebar: panel
                onPill_clicked: panel.open_purpose_popup()
            }
            SidebarFieldRow {
                objectName: "discord-row"
                visible: panel.has_recipient
                caption: "Discord"
                SidebarEditableField {
                    sidebar: panel
                    key: "discord_username"
                    display_name: "DiscordUsernameDisplay"
                    editor_name: "DiscordUsernameEditor"
                }
            }
            SidebarFieldRow {
                objectName: "shopify-email-row"
                caption: "Shopify email"
                TipText {
                    objectName: "sidebar-email-value"
                    width: panel.row_width
                    font.pixelSize: 12
                    color: Theme.text_primary
                    text: panel.email !== "" ? panel.email : "—"
                }
            }
            SidebarFieldRow {
                objectName: "shopify-customer-row"
                caption: "Shopify customer"
                Loader {
                    visible: active
                    width: panel.row_width
                    active: panel.shopify_url !== ""
                    sourceComponent: SidebarLinkLine {
                        objectName: "ShopifyProfileLink"
                        text: "View profile"
                        onClicked: panel.view_profile()
                    }
                }
                Loader {
                    visible: active
                    width: panel.row_width
                    active: panel.shopify_url === ""
                    sourceComponent: SidebarText {
                        objectName: "CustomerNotLinkedNotice"
                        font.pixelSize: 12
                        color: Theme.text_muted
                        text: "Not linked"
                    }
                }
            }
            SidebarFieldRow {
                objectName: "rx-od-row"
                visible: panel.has_recipient
                caption: "Rx OD"
                SidebarEditableField {
                    sidebar: panel
                    key: "rx_od"
                    display_name: "RxOdDisplay"
                    editor_name: "RxOdEditor"
                }
            }
            SidebarFieldRow {
                objectName: "rx-os-row"
                visible: panel.has_recipient
                caption: "Rx OS"
                SidebarEditableField {
                    sidebar: panel
                    key: "rx_os"
                    display_name: "RxOsDisplay"
                    editor_name: "RxOsEditor"
                }
            }
            Rectangle {
                objectName: "sidebar-copy-rx-button"
                visible: panel.has_recipient
                width: 80
                height: 22
                radius: 4
                color: copyRxArea.containsMouse ? Theme.accent_hover : Theme.accent

                SidebarText {
                    objectName: "sidebar-copy-rx-caption"
                    x: (80 - width) / 2
                    y: (22 - height) / 2
                    font.pixelSize: 11
                    color: Theme.text_on_accent
                    text: "Copy Rx"
                }
                MouseArea {
                    id: copyRxArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: panel.copy_rx()
                }
            }
            Loader {
                visible: active
                width: panel.row_width
                active: panel.link !== ""
                sourceComponent: GithubIssueLink { onClicked: panel.view_link() }
            }
        }
    }
}
