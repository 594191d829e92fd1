import QtQuick
import Merrowin

// The recipient details panel. Its host binds every input to a window
// property and links the editing flags and the `*_input` drafts both ways
// with the window, so the panel keeps no copy of its own: an editor left open
// is open again when the panel is shown again, and clearing a flag from the
// application closes it here. The panel's requests leave as its eight
// signals, which the host turns into window callbacks with the recipient's id.
RecipientSidebarBase {
    id: panel
    objectName: "RecipientSidebar"
    focus_scope: focusScope

    width: 320
    color: Theme.surface
    radius: 6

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
