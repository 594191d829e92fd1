import QtQuick
import QtQuick.Window
import Merrowin.Window

// The window root: the element tree and the focus moves that need it. The
// window's own state lives on the `WindowState` singleton, its public state
// on `MainWindow`.
Window {
    id: root
    objectName: "MainWindow"
    title: "Merrowin"
    width: 1200
    height: 760
    minimumWidth: 1200
    maximumWidth: 1200
    minimumHeight: 760
    maximumHeight: 760
    color: Theme.window_bg
    visible: false

    function reset_focus() {
        searchField.clear_focus()
        focus_key_handler()
    }
    // Gives the keyboard focus to `key-handler` itself: every item between
    // the focused one and it gives up its focus first, or the scope would
    // hand the focus straight back to its focused child.
    function focus_key_handler() {
        for (let item = root.activeFocusItem; item && item !== keyHandler; item = item.parent)
            item.focus = false
        keyHandler.forceActiveFocus()
    }

    Connections {
        target: MainWindow
        function onReset_focus_requested() { root.reset_focus() }
        function onFocus_search_requested() { searchField.focus_input() }
        function onBoard_scroll_requested(toEnd) { boardArea.scroll_board(toEnd) }
    }
    Connections {
        target: WindowState
        function onKey_handler_focus_requested() { root.focus_key_handler() }
    }

    Component.onCompleted: keyHandler.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Theme.window_bg
        radius: 8

        FocusScope {
            id: keyHandler
            objectName: "key-handler"
            anchors.fill: parent
            activeFocusOnTab: true
            Keys.onPressed: (event) => { event.accepted = MainWindow.handle_key(event.key, event.text) }

            // A press on the header that none of its controls takes gives
            // the focus to the key handling, as a press below the header does.
            MouseArea {
                objectName: "HeaderClickArea"
                x: 0; y: 0; width: 1200; height: 60
                onPressed: root.reset_focus()
            }
            SearchField {
                id: searchField
                x: 60; y: 22; width: 974
                result_count: MainWindow.search_result_count
                onSearch_changed: (text) => MainWindow.raise_search_changed(text)
                // The header takes the focus like the rest of the window.
                onBackground_pressed: root.reset_focus()
                onText_input_focusedChanged: MainWindow.text_input_focused = text_input_focused
            }
            HeaderStatusRow { x: 4; y: 2 }
            RefreshAllButton { x: 1046; y: 22 }
            MouseArea {
                objectName: "BackgroundClickArea"
                x: 0; y: 60; width: 1200; height: 700
                onPressed: root.reset_focus()
            }
            Loader {
                active: MainWindow.show_filtered_breadcrumb
                sourceComponent: Breadcrumb { x: 60; y: 72 }
            }
            BoardArea {
                id: boardArea
                x: 60
                y: MainWindow.show_filtered_breadcrumb ? 104 : 72
            }
            Loader {
                active: WindowState.archived_footer_shown
                sourceComponent: ArchivedHiddenFooter { x: 60; y: 664; width: 1128; height: 28 }
            }
            StatusChipBar {
                x: 60; y: 700; width: 1128
                chips: MainWindow.status_chips
                onChip_clicked: (index) => MainWindow.raise_chip_toggled(index)
            }
            ModeTabBar {
                x: 0; y: 72; width: 48; height: 688
                active_index: MainWindow.active_mode_index
                mode_hint_visible: MainWindow.mode_hint_visible
                onTab_clicked: (index) => MainWindow.raise_tab_clicked(index)
            }
            // Over every dialog: a dialog's own failure (a token the
            // keyring refused) is told while the dialog stays open.
            Loader {
                z: 1
                active: MainWindow.toast_visible
                sourceComponent: Toast {
                    // Above the archived-results footer while it shows, so
                    // the footer stays readable and its button in reach;
                    // below the settings dialog's box while that is open, so
                    // a long warning never covers its buttons.
                    y: (MainWindow.settings_modal_open ? 752 : (WindowState.archived_footer_shown ? 660 : 700)) - height
                    width: MainWindow.toast_has_undo ? 360 : (MainWindow.toast_is_warning ? 400 : 260)
                    x: MainWindow.toast_has_undo ? 420 : (MainWindow.toast_is_warning ? 400 : 470)
                }
            }
            SettingsModal {
                x: 0; y: 0; width: 1200; height: 760
                onCancel_clicked: MainWindow.raise_settings_cancel_clicked()
                onSave_clicked: MainWindow.raise_settings_save_clicked()
                onShopify_token_clear: MainWindow.raise_shopify_token_clear()
                onDiscord_token_save: MainWindow.raise_discord_token_save()
                onDiscord_token_clear: MainWindow.raise_discord_token_clear()
            }
            // Made when it first opens, then kept and only hidden, so its
            // state outlives each opening and its key scope holds the
            // keyboard while it shows; a start that never opens it never
            // builds it.
            Loader {
                readonly property bool wanted: MainWindow.lookup_modal_open
                // Set on, never bound: the dialog stays once made.
                active: false
                onWantedChanged: if (wanted) active = true
                Component.onCompleted: if (wanted) active = true
                sourceComponent: ModalKeyScope {
                    visible: MainWindow.lookup_modal_open
                    ProductLookupDialog {
                        id: lookupDialog
                        x: 0; y: 0; width: 1200; height: 760
                        onClose_clicked: MainWindow.raise_lookup_close()
                        onQuery_changed: (text) => MainWindow.raise_lookup_search_changed(text)
                        onCreate_product: (name, url) => MainWindow.raise_lookup_create_product(MainWindow.lookup_card_index, name, url)
                        onCreate_unit: (productId, serial) => MainWindow.raise_lookup_create_unit(productId, serial)
                        onUnit_force_reassign: (a, b, c) => MainWindow.raise_lookup_unit_force_reassign(a, b, c)
                        // The keys go home when the choice closed the dialog; while
                        // it stays open they stay in it.
                        onProduct_selected: (productId, name, serial) => {
                            MainWindow.raise_lookup_product_selected(MainWindow.lookup_card_index, productId, name, serial)
                            if (!MainWindow.lookup_modal_open)
                                root.focus_key_handler()
                        }
                        onUnit_selected: (a, b, c) => {
                            MainWindow.raise_lookup_unit_selected(a, b, c)
                            if (!MainWindow.lookup_modal_open)
                                root.focus_key_handler()
                        }
                        onToggle_expand: (productId) => {
                            MainWindow.lookup_expanded_product_id = MainWindow.lookup_expanded_product_id === productId ? "" : productId
                        }
                        // The window opens the dialog before it asks for the
                        // search's focus, so the dialog is there to take it.
                        Connections {
                            target: MainWindow
                            function onFocus_lookup_search_requested() { lookupDialog.focus_search_input() }
                        }
                    }
                }
            }
            // While one of these dialogs is open it holds the keyboard; when
            // it goes, the keys go home.
            Loader {
                active: MainWindow.add_product_visible
                sourceComponent: ModalKeyScope { AddProductDialog {} }
                onActiveChanged: if (!active) root.reset_focus()
            }
            Loader {
                active: MainWindow.state_modal_visible
                sourceComponent: ModalKeyScope { UnitStateModal {} }
                onActiveChanged: if (!active) root.reset_focus()
            }
            Loader {
                active: MainWindow.delete_modal_open
                sourceComponent: ModalKeyScope { DeleteItemDialog {} }
                onActiveChanged: if (!active) root.reset_focus()
            }
            Loader {
                active: WindowState.start_return_open
                sourceComponent: ModalKeyScope { StartReturnDialog {} }
                onActiveChanged: if (!active) root.reset_focus()
            }
            // Made when it first opens, then kept and only hidden, as the
            // lookup dialog is.
            Loader {
                readonly property bool wanted: WindowState.picker_open
                active: false
                onWantedChanged: if (wanted) active = true
                Component.onCompleted: if (wanted) active = true
                sourceComponent: ModalKeyScope {
                    visible: WindowState.picker_open
                    RecipientPickerOverlay {}
                }
            }
        }
    }
}
