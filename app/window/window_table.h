// The window's public contract in one table: every property (name, type,
// default, what the debug bridge may do with it) and every callback the
// application handles (name, whether the bridge may raise it, argument types).
//
// Two readers consume it: the build's generator (window_codegen.cmake) writes
// the MainWindow QObject from these lines, and C++ code includes this file
// with its own MW_PROPERTY / MW_CALLBACK definitions for the name tables and
// the contract test. Keep one entry per line, in exactly this form.
//
// Names use underscores; the system's name replaces each `_` with `-`. A
// callback whose system name is not that (the add-product form's and the
// product detail's, which the system starts with "on-") is an
// MW_CALLBACK_NAMED line with its system name second: the installer `on_…`
// and QML's `raise_…` never carry that prefix twice, while the raiser
// `invoke_…` is named after the system's name (`invoke_on_product_add_clicked`).
//
// Property types: text, int, bool, length, color (ARGB), image, texts (a list
// of texts), or a row type (a list model of those rows, see rows.h).
// Bridge: none, read, read_write.
// Argument types: int, text, bool, and key: the key (`package_id`) of the
// card a tile raised the callback for, always last. The handler acts on that
// card wherever it stands now; the bridge passes no key, and an empty one
// leaves the handler with the row index.

// clang-format off
// Board and status
MW_PROPERTY(cards, CardData, {}, none)
MW_PROPERTY(status_chips, StatusChip, {}, none)
MW_PROPERTY(connection_status, int, 0, read)
MW_PROPERTY(pending_edit_count, int, 0, read)
MW_PROPERTY(refresh_all_label, text, "Refresh all", none)
MW_PROPERTY(refresh_all_disabled, bool, false, read)
MW_PROPERTY(title, text, "", none)
// Search, chips and filter state
MW_PROPERTY(search_text, text, "", read_write)
MW_PROPERTY(search_focused, bool, false, read_write)
MW_PROPERTY(text_input_focused, bool, false, none)
MW_PROPERTY(search_result_count, int, 0, read)
MW_PROPERTY(hidden_archived_count, int, 0, read)
MW_PROPERTY(filters_hide_all_cards, bool, false, none)
MW_PROPERTY(current_show_archived, bool, false, read_write)
MW_PROPERTY(filtered_label, text, "", none)
MW_PROPERTY(show_filtered_breadcrumb, bool, false, none)
MW_PROPERTY(breadcrumb_label, text, "", none)
// View modes and option grids
MW_PROPERTY(active_mode_index, int, 0, read_write)
MW_PROPERTY(show_option_grid, bool, false, read)
MW_PROPERTY(show_recipient_grid, bool, false, none)
MW_PROPERTY(mode_hint_visible, bool, false, none)
MW_PROPERTY(recipient_tiles, RecipientTile, {}, none)
MW_PROPERTY(recipient_tiles_row_count, int, 0, none)
MW_PROPERTY(product_tiles, ProductTile, {}, none)
// Recipient sidebar
MW_PROPERTY(sidebar_visible, bool, false, none)
MW_PROPERTY(sidebar_recipient_id, text, "", none)
MW_PROPERTY(sidebar_name, text, "", none)
// False while the sidebar shows a name without a project recipient (an
// unassigned customer's tile): nothing of it can be edited.
MW_PROPERTY(sidebar_has_recipient, bool, false, none)
MW_PROPERTY(sidebar_initial, text, "?", none)
MW_PROPERTY(sidebar_avatar, image, {}, none)
MW_PROPERTY(sidebar_has_avatar, bool, false, none)
MW_PROPERTY(sidebar_discord_username, text, "", none)
MW_PROPERTY(sidebar_email, text, "", none)
MW_PROPERTY(sidebar_purpose, text, "", none)
MW_PROPERTY(sidebar_purpose_color, color, 0xffffffff, none)
MW_PROPERTY(purpose_options, texts, {}, none)
MW_PROPERTY(sidebar_shopify_url, text, "", none)
MW_PROPERTY(sidebar_rx_od, text, "", none)
MW_PROPERTY(sidebar_rx_os, text, "", none)
MW_PROPERTY(sidebar_link, text, "", none)
MW_PROPERTY(editing_discord_username, bool, false, none)
MW_PROPERTY(editing_purpose, bool, false, none)
MW_PROPERTY(editing_rx_od, bool, false, none)
MW_PROPERTY(editing_rx_os, bool, false, none)
// Product list and product detail
MW_PROPERTY(add_product_visible, bool, false, read_write)
MW_PROPERTY(add_product_name, text, "", read_write)
MW_PROPERTY(add_product_shopify_url, text, "", read_write)
MW_PROPERTY(add_product_validation_error, text, "", read_write)
MW_PROPERTY(product_detail_visible, bool, false, read_write)
MW_PROPERTY(detail_product_id, text, "", none)
MW_PROPERTY(detail_product_name, text, "", none)
MW_PROPERTY(detail_image, image, {}, none)
MW_PROPERTY(detail_has_image, bool, false, none)
MW_PROPERTY(detail_issue_url, text, "", none)
MW_PROPERTY(detail_shopify_url, text, "", none)
MW_PROPERTY(detail_units, DetailUnit, {}, none)
MW_PROPERTY(detail_selected_unit_index, int, -1, none)
MW_PROPERTY(detail_creating_unit, bool, false, none)
MW_PROPERTY(detail_unit_search, text, "", none)
// Product lookup dialog
MW_PROPERTY(lookup_modal_open, bool, false, read_write)
MW_PROPERTY(lookup_card_id, text, "", none)
MW_PROPERTY(lookup_card_index, int, -1, none)
MW_PROPERTY(lookup_card_name, text, "", none)
MW_PROPERTY(lookup_search_text, text, "", none)
MW_PROPERTY(lookup_results, LookupProduct, {}, none)
MW_PROPERTY(lookup_results_height, length, 40, none)
MW_PROPERTY(lookup_create_product_open, bool, false, none)
MW_PROPERTY(lookup_expanded_product_id, text, "", none)
MW_PROPERTY(lookup_new_unit_product_id, text, "", none)
MW_PROPERTY(lookup_new_unit_serial, text, "", none)
MW_PROPERTY(lookup_move_prompt_open, bool, false, none)
MW_PROPERTY(shopify_fetching_image, bool, false, none)
MW_PROPERTY(shopify_image_url, text, "", none)
// Recipient picker
MW_PROPERTY(show_recipient_picker, bool, false, read_write)
MW_PROPERTY(picker_card_index, int, -1, none)
MW_PROPERTY(picker_card_id, text, "", none)
MW_PROPERTY(picker_card_name, text, "", none)
MW_PROPERTY(picker_recipients, PickerRecipient, {}, none)
// Unit state dialog and item delete dialog
MW_PROPERTY(state_modal_visible, bool, false, none)
MW_PROPERTY(state_modal_serial, text, "", none)
MW_PROPERTY(state_modal_current_state, text, "", none)
MW_PROPERTY(state_modal_product_name, text, "", none)
MW_PROPERTY(state_modal_unit_assigned, bool, false, none)
MW_PROPERTY(state_modal_offer_unassign, bool, false, none)
MW_PROPERTY(delete_modal_open, bool, false, none)
MW_PROPERTY(delete_modal_card_index, int, -1, none)
MW_PROPERTY(delete_modal_item_index, int, -1, none)
MW_PROPERTY(delete_modal_card_id, text, "", none)
MW_PROPERTY(delete_modal_item_id, text, "", none)
MW_PROPERTY(delete_modal_card_name, text, "", none)
MW_PROPERTY(delete_modal_title, text, "", none)
MW_PROPERTY(delete_modal_unit_serial, text, "", none)
MW_PROPERTY(delete_modal_assigned_to, text, "", none)
// Settings dialog
MW_PROPERTY(settings_modal_open, bool, false, read_write)
MW_PROPERTY(settings_store_slug, text, "", none)
MW_PROPERTY(settings_project_url, text, "", none)
MW_PROPERTY(shopify_token_input, text, "", none)
MW_PROPERTY(shopify_token_configured, bool, false, none)
MW_PROPERTY(shopify_token_changing, bool, false, none)
MW_PROPERTY(discord_token_input, text, "", none)
MW_PROPERTY(discord_token_configured, bool, false, read)
MW_PROPERTY(settings_status, text, "", none)
MW_PROPERTY(settings_saving, bool, false, none)
// Toast
MW_PROPERTY(toast_visible, bool, false, read_write)
MW_PROPERTY(toast_message, text, "", read_write)
MW_PROPERTY(toast_is_warning, bool, false, read)
MW_PROPERTY(toast_has_undo, bool, false, none)

// Board and cards
MW_CALLBACK(card_add_item, bridge, int, key)
MW_CALLBACK(card_archive, bridge, int, key)
MW_CALLBACK(card_archive_now, bridge, int, key)
MW_CALLBACK(card_unarchive, bridge, int, key)
MW_CALLBACK(card_refresh, bridge, int, key)
MW_CALLBACK(card_copy_email, bridge, int, key)
MW_CALLBACK(card_open_discord_dm, bridge, int, key)
MW_CALLBACK(card_open_github_issue, bridge, int, key)
MW_CALLBACK(card_open_shopify_customer, bridge, int, key)
MW_CALLBACK(card_open_shopify_order, bridge, int, key)
MW_CALLBACK(card_view_warning, bridge, int, key)
MW_CALLBACK(card_load_notes, app, int, key)
MW_CALLBACK(card_post_note, app, int, text, key)
MW_CALLBACK(card_item_clicked, app, int, text, key)
MW_CALLBACK(card_jump_to_recipient, app, text)
MW_CALLBACK(pick_recipient_clicked, bridge, int, key)
MW_CALLBACK(card_start_return, bridge, int)
MW_CALLBACK(card_remove_item, bridge, int)
MW_CALLBACK(card_confirm_remove_item, bridge, int)
MW_CALLBACK(card_remove_single_item, bridge, int, int)
MW_CALLBACK(toggle_show_archived, bridge)
MW_CALLBACK(toast_undo, bridge)
MW_CALLBACK(sync_cards_updated, bridge)
// Header, search, chips and modes
MW_CALLBACK(search_changed, bridge, text)
MW_CALLBACK(character_pressed, bridge, text)
MW_CALLBACK(esc_pressed, bridge)
MW_CALLBACK(home_pressed, bridge)
MW_CALLBACK(end_pressed, bridge)
MW_CALLBACK(mode_switch_up, bridge)
MW_CALLBACK(mode_switch_down, bridge)
MW_CALLBACK(refresh_all_clicked, bridge)
MW_CALLBACK(chip_toggled, bridge, int)
MW_CALLBACK(tab_clicked, bridge, int)
MW_CALLBACK(tile_clicked, bridge, text)
MW_CALLBACK(breadcrumb_back, bridge)
MW_CALLBACK(settings_clicked, bridge)
// Recipient sidebar and picker
MW_CALLBACK(sidebar_save_discord_username, bridge, text, text)
MW_CALLBACK(sidebar_save_purpose, bridge, text, text)
MW_CALLBACK(sidebar_save_rx_od, bridge, text, text)
MW_CALLBACK(sidebar_save_rx_os, bridge, text, text)
MW_CALLBACK(sidebar_copy_rx, bridge, text)
MW_CALLBACK(sidebar_view_link, app, text)
MW_CALLBACK(sidebar_view_profile, app, text)
MW_CALLBACK(sidebar_close, app)
MW_CALLBACK(assign_recipient, app, int, text)
MW_CALLBACK(create_recipient, app, int, text)
MW_CALLBACK(recipient_search_changed, app, text)
// Product list, product detail and add-product form
MW_CALLBACK_NAMED(product_add_clicked, "on-product-add-clicked", bridge)
MW_CALLBACK_NAMED(add_product_submit, "on-add-product-submit", bridge)
MW_CALLBACK_NAMED(add_product_discard, "on-add-product-discard", bridge)
MW_CALLBACK_NAMED(add_product_name_changed, "on-add-product-name-changed", bridge, text)
MW_CALLBACK_NAMED(add_product_shopify_url_changed, "on-add-product-shopify-url-changed", bridge, text)
MW_CALLBACK_NAMED(add_product_suggestion_selected, "on-add-product-suggestion-selected", bridge, text)
MW_CALLBACK_NAMED(add_product_noop, "on-add-product-noop", app)
MW_CALLBACK_NAMED(product_sidecar_archive, "on-product-sidecar-archive", bridge, text)
MW_CALLBACK_NAMED(product_sidecar_set_image, "on-product-sidecar-set-image", bridge, text)
MW_CALLBACK_NAMED(product_sidecar_view_issue, "on-product-sidecar-view-issue", bridge, text)
MW_CALLBACK_NAMED(product_sidecar_view_shopify, "on-product-sidecar-view-shopify", bridge, text)
MW_CALLBACK_NAMED(product_create_unit_with_serial, "on-product-create-unit-with-serial", bridge, text, text)
MW_CALLBACK_NAMED(product_unit_selection_changed, "on-product-unit-selection-changed", bridge, text, text)
MW_CALLBACK_NAMED(product_change_unit_state, "on-product-change-unit-state", app, text, text)
MW_CALLBACK(detail_unit_search_changed, bridge, text)
MW_CALLBACK(refresh_products, app)
// Product lookup dialog
MW_CALLBACK(lookup_search_changed, app, text)
MW_CALLBACK(lookup_product_selected, app, int, text, text, text)
MW_CALLBACK(lookup_create_product, app, int, text, text)
MW_CALLBACK(lookup_create_unit, app, text, text)
MW_CALLBACK(lookup_unit_selected, app, text, text, text)
MW_CALLBACK(lookup_unit_force_reassign, app, text, text, text)
MW_CALLBACK(lookup_close, app)
// Dialogs and settings
MW_CALLBACK(state_modal_confirmed, app, text, text, bool)
MW_CALLBACK(delete_modal_confirmed, app, int, int)
MW_CALLBACK(settings_save_clicked, bridge)
MW_CALLBACK(settings_cancel_clicked, app)
MW_CALLBACK(shopify_token_clear, app)
MW_CALLBACK(discord_token_save, app)
MW_CALLBACK(discord_token_clear, app)
// clang-format on
