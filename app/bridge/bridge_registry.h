#pragma once
// The window properties and callbacks that the debug bridge offers, in the
// order the bridge publishes them (its registry route and the name lists of
// its error texts). Each row names a property or callback of the window's
// table; the build checks that the two agree. Constants, any thread.

#include <array>
#include <string_view>

#include "snagrove/registry.h"

namespace mw {

// Read through the window's cards model, not a property of its own.
inline constexpr std::string_view kCardCountProperty = "card-count";

inline constexpr std::array<snagrove::PropertyInfo, 23> kBridgeProperties{{
    {"search-text", "string", true, true},
    {"active-mode-index", "int", true, true},
    {"toast-message", "string", true, true},
    {"toast-visible", "bool", true, true},
    {"toast-is-warning", "bool", true, false},
    {"search-focused", "bool", true, true},
    {"connection-status", "int", true, false},
    {"show-option-grid", "bool", true, false},
    {"hidden-archived-count", "int", true, false},
    {"current-show-archived", "bool", true, true},
    {"settings-modal-open", "bool", true, true},
    {"pending-edit-count", "int", true, false},
    {"lookup-modal-open", "bool", true, true},
    {"show-recipient-picker", "bool", true, true},
    {"discord-token-configured", "bool", true, false},
    {kCardCountProperty, "int", true, false},
    {"refresh-all-disabled", "bool", true, false},
    {"search-result-count", "int", true, false},
    {"add-product-visible", "bool", true, true},
    {"add-product-name", "string", true, true},
    {"add-product-shopify-url", "string", true, true},
    {"add-product-validation-error", "string", true, true},
    {"product-detail-visible", "bool", true, true},
}};

namespace bridge_args {
inline constexpr std::array<std::string_view, 0> kNone{};
inline constexpr std::array<std::string_view, 1> kInt{"int"};
inline constexpr std::array<std::string_view, 2> kIntInt{"int", "int"};
inline constexpr std::array<std::string_view, 2> kIntString{"int", "string"};
inline constexpr std::array<std::string_view, 1> kString{"string"};
inline constexpr std::array<std::string_view, 2> kStringString{"string", "string"};
}  // namespace bridge_args

inline constexpr std::array<snagrove::CallbackInfo, 53> kBridgeCallbacks{{
    {"mode-switch-up", bridge_args::kNone},
    {"mode-switch-down", bridge_args::kNone},
    {"esc-pressed", bridge_args::kNone},
    {"home-pressed", bridge_args::kNone},
    {"end-pressed", bridge_args::kNone},
    {"tab-clicked", bridge_args::kInt},
    {"tile-clicked", bridge_args::kString},
    {"breadcrumb-back", bridge_args::kNone},
    {"search-changed", bridge_args::kString},
    {"character-pressed", bridge_args::kString},
    {"chip-toggled", bridge_args::kInt},
    {"refresh-all-clicked", bridge_args::kNone},
    {"card-refresh", bridge_args::kInt},
    {"card-summary", bridge_args::kInt},
    {"card-save-note", bridge_args::kIntString},
    {"card-add-item", bridge_args::kInt},
    {"card-remove-item", bridge_args::kInt},
    {"card-confirm-remove-item", bridge_args::kInt},
    {"card-remove-single-item", bridge_args::kIntInt},
    {"toggle-show-archived", bridge_args::kNone},
    {"card-archive", bridge_args::kInt},
    {"card-unarchive", bridge_args::kInt},
    {"card-archive-now", bridge_args::kInt},
    {"toast-undo", bridge_args::kNone},
    {"card-open-discord-dm", bridge_args::kInt},
    {"card-copy-email", bridge_args::kInt},
    {"card-open-shopify-customer", bridge_args::kInt},
    {"card-open-shopify-order", bridge_args::kInt},
    {"card-open-github-issue", bridge_args::kInt},
    {"card-start-return", bridge_args::kInt},
    {"card-view-warning", bridge_args::kInt},
    {"sidebar-save-rx-od", bridge_args::kStringString},
    {"sidebar-save-rx-os", bridge_args::kStringString},
    {"sidebar-save-purpose", bridge_args::kStringString},
    {"sidebar-copy-rx", bridge_args::kString},
    {"sidebar-save-discord-username", bridge_args::kStringString},
    {"settings-clicked", bridge_args::kNone},
    {"pick-recipient-clicked", bridge_args::kInt},
    {"settings-save-clicked", bridge_args::kNone},
    {"sync-cards-updated", bridge_args::kNone},
    {"on-product-add-clicked", bridge_args::kNone},
    {"on-add-product-submit", bridge_args::kNone},
    {"on-add-product-discard", bridge_args::kNone},
    {"on-product-sidecar-set-image", bridge_args::kString},
    {"on-product-sidecar-view-shopify", bridge_args::kString},
    {"on-product-sidecar-view-issue", bridge_args::kString},
    {"on-product-sidecar-archive", bridge_args::kString},
    {"on-product-create-unit-with-serial", bridge_args::kStringString},
    {"on-product-unit-selection-changed", bridge_args::kStringString},
    {"on-add-product-name-changed", bridge_args::kString},
    {"on-add-product-shopify-url-changed", bridge_args::kString},
    {"on-add-product-suggestion-selected", bridge_args::kString},
    {"detail-unit-search-changed", bridge_args::kString},
}};

// Listed for older tools but naming no callback of the window: a request for
// either is refused like any unknown name.
inline constexpr std::array<std::string_view, 2> kListedOnlyCallbacks{"card-summary", "card-save-note"};

// The callbacks whose answer echoes the one integer they were raised with.
inline constexpr std::array<std::string_view, 4> kEchoingCallbacks{"card-refresh", "card-add-item", "card-remove-item",
                                                                   "card-confirm-remove-item"};

// Callbacks whose second text may be left out (it is then empty).
inline constexpr std::array<std::string_view, 2> kOptionalSecondText{"on-product-create-unit-with-serial",
                                                                     "on-product-unit-selection-changed"};

}  // namespace mw
