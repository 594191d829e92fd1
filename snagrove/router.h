#pragma once
// The bridge's router: turns one request into at most one BridgeHandler call
// and one JSON answer. Runs on the bridge thread, keeps nothing between
// requests, never fails and writes nothing to standard error.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "snagrove/bridge_handler.h"

namespace mw::snagrove {

// One request as the server hands it over: the method in upper case, the
// request target exactly as sent (path and query, nothing decoded) and the
// body as read.
struct BridgeRequest {
  std::string method;
  std::string target;
  std::string body;
};

// A complete answer: the status and a compact JSON body, sent with the one
// header "Content-Type: application/json; charset=utf-8".
struct BridgeResponse {
  int status = 200;
  std::string body;
};

inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

// What a route does; the router serves each one and nothing else, so the
// path of every endpoint is written once, in ROUTES.
enum class Endpoint {
  health,
  endpoints,
  cards,
  get_property,
  set_property,
  callback,
  registry,
  query,
  discovery,
  archive,
  config,
  window,
  quit,
  product_tiles,
  detail_units,
  test_cleanup,
  element,
  click,
};

struct Route {
  Endpoint endpoint;
  std::string_view method;
  std::string_view path;  // a final "{name}" stands for any rest of the path
  // How the endpoints answer shows the route: with an example query after
  // the path, or not at all for the routes added after that list was fixed.
  std::string_view shown_query = {};
  bool listed = true;
};

// Every route the router serves, in the order the not-found answer lists them.
inline constexpr std::array<Route, 18> ROUTES{{
    {Endpoint::health, "GET", "/api/debug/health"},
    {Endpoint::endpoints, "GET", "/api/debug/endpoints"},
    {Endpoint::cards, "GET", "/api/ui/cards"},
    {Endpoint::get_property, "GET", "/api/ui/property/{name}"},
    {Endpoint::set_property, "PUT", "/api/ui/property/{name}"},
    {Endpoint::callback, "POST", "/api/ui/callback"},
    {Endpoint::registry, "GET", "/api/ui/registry"},
    {Endpoint::query, "GET", "/api/data/query", "?sql=..."},
    {Endpoint::discovery, "GET", "/api/state/discovery"},
    {Endpoint::archive, "GET", "/api/state/archive"},
    {Endpoint::config, "GET", "/api/app/config"},
    {Endpoint::window, "GET", "/api/app/window"},
    {Endpoint::quit, "POST", "/api/app/quit", {}, false},
    {Endpoint::product_tiles, "GET", "/api/ui/product-tiles", {}, false},
    {Endpoint::detail_units, "GET", "/api/ui/detail-units", {}, false},
    {Endpoint::test_cleanup, "DELETE", "/api/data/test-cleanup", {}, false},
    {Endpoint::element, "GET", "/api/ui/element/{name}", {}, false},
    {Endpoint::click, "POST", "/api/ui/click", {}, false},
}};

BridgeResponse route_request(BridgeHandler& handler, const BridgeRequest& request);

// The endpoint route_request would serve `request` with, if any.
std::optional<Endpoint> requested_endpoint(const BridgeRequest& request);

// Compact JSON (no white space, UTF-8, keys in byte order). Never throws:
// text that is not UTF-8 is written with U+FFFD in place of its bad bytes.
std::string compact_json(const nlohmann::json& value);

BridgeResponse json_response(int status, const nlohmann::json& value);
BridgeResponse error_response(int status, std::string_view text);

// The body as exactly one JSON value, or "Failed to read request body: {}" /
// "Invalid JSON body: {}".
std::expected<nlohmann::json, std::string> read_json_body(const BridgeRequest& request);

// The decoded value of the first parameter called `name` (compared as sent,
// without decoding); nothing when no part of the query has that key.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// "+" becomes a blank and "%XX" one byte; a "%" without two hex digits is kept
// together with up to two characters after it. Bytes that are not UTF-8 come
// out as U+FFFD.
std::string percent_decode(std::string_view text);

nlohmann::json route_json(const Route& route);

}  // namespace mw::snagrove
