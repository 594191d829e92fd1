// The bridge's tables and the window's own table must name the same
// properties and callbacks with the same types; a change to one that the
// other lacks stops the build here.
#include "app/bridge/bridge_registry.h"

#include "app/window/window_names.h"

namespace mw {
namespace {

constexpr std::string_view window_type_word(std::string_view bridge_type) {
  return bridge_type == "string" ? std::string_view("text") : bridge_type;
}

constexpr bool properties_agree() {
  std::size_t matched = 0;
  for (const snagrove::PropertyInfo& row : kBridgeProperties) {
    if (row.name == kCardCountProperty) continue;
    bool agrees = false;
    for (const WindowPropertyName& property : kWindowProperties) {
      if (property.name != row.name) continue;
      agrees = property.type == window_type_word(row.type) && property.bridge_reads == row.readable &&
               property.bridge_writes == row.writable;
    }
    if (!agrees) return false;
    ++matched;
  }
  std::size_t offered = 0;
  for (const WindowPropertyName& property : kWindowProperties) offered += property.bridge_reads ? 1 : 0;
  return matched == offered;
}

// `window_args` is the window table's form: type words joined by commas. A
// card's key, last in the window's list, is never the bridge's to give.
constexpr bool arguments_agree(std::string_view window_args, std::span<const std::string_view> args) {
  for (const std::string_view type : args) {
    const std::size_t comma = window_args.find(',');
    if (window_args.substr(0, comma) != window_type_word(type)) return false;
    window_args = comma == std::string_view::npos ? std::string_view() : window_args.substr(comma + 1);
  }
  return window_args.empty() || window_args == "key";
}

constexpr bool callbacks_agree() {
  std::size_t matched = 0;
  for (const snagrove::CallbackInfo& row : kBridgeCallbacks) {
    bool listed_only = false;
    for (std::string_view name : kListedOnlyCallbacks) listed_only = listed_only || name == row.name;
    if (listed_only) continue;
    bool agrees = false;
    for (const WindowCallbackName& callback : kWindowCallbacks) {
      if (callback.name == row.name) agrees = callback.bridge_raises && arguments_agree(callback.args, row.args);
    }
    if (!agrees) return false;
    ++matched;
  }
  std::size_t raisable = 0;
  for (const WindowCallbackName& callback : kWindowCallbacks) raisable += callback.bridge_raises ? 1 : 0;
  return matched == raisable;
}

static_assert(properties_agree(), "the bridge's property table and the window table disagree");
static_assert(callbacks_agree(), "the bridge's callback table and the window table disagree");

}  // namespace
}  // namespace mw
