/*
 * Turns one bridge request into one response. route_request splits the target into path and query,
 * looks method and path up in ROUTES, and has serve call the handler operation for the matched
 * endpoint. Property writes, callbacks, clicks and test cleanup go through a helper first, which
 * answers 400 without reaching the handler when the input is unusable. The answer overloads then
 * turn an operation's result or error into a status and body text. Nothing is kept between
 * requests, and the views into the target are good only while the request lives.
 */
#include "snagrove/router.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/json_read.h"
#include "platform/text.h"
#include "snagrove/json_int.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;

constexpr std::string_view kNamePlaceholder = "{name}";
constexpr std::string_view kTestSerialPrefix = "SNAGROVE-TEST-";

// The caller chooses the failure status because a failed element lookup is a 404 where the other
// operations give 500.
BridgeResponse answer(const BridgeResult& result, int failure_status) {
  if (result) return json_response(200, *result);
  return error_response(failure_status, result.error());
}

// This overload's text is already the finished body: it is moved out as it stands, without another
// pass through the JSON writer.
BridgeResponse answer(BridgeText&& result, int failure_status) {
  if (result) return {200, std::move(*result)};
  return error_response(failure_status, result.error());
}

BridgeResponse not_found(std::string_view method, std::string_view path) {
  json endpoints = json::array();
  for (const Route& route : ROUTES) endpoints.push_back(route_json(route));
  std::string requested;
  requested.reserve(method.size() + 1 + path.size());
  requested.append(method).append(" ").append(path);
  return json_response(
      404,
      json{{"available_endpoints", std::move(endpoints)}, {"error", "Not found"}, {"requested", std::move(requested)}});
}

// The rest of `path` after `prefix`, when it is not empty.
std::optional<std::string> name_after(std::string_view path, std::string_view prefix) {
  // A path equal to `prefix` is no match, so a name is never empty. For prefix "/x/", "/x/a/b"
  // gives "a/b": the rest is taken raw, slashes and percent escapes included.
  if (path.size() <= prefix.size() || !path.starts_with(prefix)) return std::nullopt;
  return std::string(path.substr(prefix.size()));
}

// Takes the body's member `key` out of an object body, leaving null behind;
// moving rather than copying keeps deep values off the stack.
std::optional<json> take_member(json& body, std::string_view key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  return std::move(*it);
}

std::optional<std::int32_t> coordinate(json& body, std::string_view key) {
  const std::optional<json> member = take_member(body, key);
  if (!member) return std::nullopt;
  const std::optional<std::int64_t> value = json_int64(*member);
  // Range-checked, not narrowed: 2147483647 is accepted and 2147483648 refused, which low_32_bits
  // would have turned into a negative coordinate.
  if (!value || *value < 0 || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

BridgeResponse set_property(BridgeHandler& handler, const BridgeRequest& request, const std::string& name) {
  auto body = read_json_body(request);
  if (!body) return error_response(400, body.error());
  std::optional<json> value = take_member(*body, "value");
  // A body without a "value" member is itself the value, so 5 and {"value": 5} write the same.
  // {"value": null} still counts as having the member and passes null on.
  return answer(handler.set_property(name, value ? std::move(*value) : std::move(*body)), 500);
}

BridgeResponse invoke_callback(BridgeHandler& handler, const BridgeRequest& request) {
  auto body = read_json_body(request);
  if (!body) return error_response(400, body.error());
  std::string name;
  // A missing name or one that is not a string goes on as empty text, and args that are not an
  // array as an empty list; judging them is left to the handler.
  if (std::optional<json> member = take_member(*body, "name"); member && member->is_string()) {
    name = member->get<std::string>();
  }
  std::vector<json> args;
  if (std::optional<json> member = take_member(*body, "args"); member && member->is_array()) {
    args.reserve(member->size());
    for (json& arg : *member) args.push_back(std::move(arg));
  }
  return answer(handler.invoke_callback(name, std::move(args)), 500);
}

BridgeResponse click(BridgeHandler& handler, const BridgeRequest& request) {
  auto body = read_json_body(request);
  if (!body) return error_response(400, body.error());
  const std::optional<std::int32_t> x = coordinate(*body, "x");
  const std::optional<std::int32_t> y = coordinate(*body, "y");
  if (!x || !y) return error_response(400, "Missing or invalid x/y coordinates (must be non-negative integers)");
  return answer(handler.click(*x, *y), 500);
}

BridgeResponse test_cleanup(BridgeHandler& handler, std::string_view query) {
  const std::optional<std::string> serial = query_param(query, "serial_id");
  if (!serial || serial->empty()) return error_response(400, "Missing serial_id query parameter");
  // The check runs on the decoded text, the same text handed to the handler, so an escaped prefix
  // such as SNAGROVE%2DTEST%2D is judged by what it stands for.
  if (!serial->starts_with(kTestSerialPrefix)) {
    return error_response(400, "Only serial_ids starting with 'SNAGROVE-TEST-' can be deleted");
  }
  return answer(handler.test_cleanup(*serial), 500);
}

// The route `method` and `path` ask for, with the rest of the path a final
// "{name}" stands for (empty for the other routes).
std::optional<std::pair<const Route*, std::string>> match_route(std::string_view method, std::string_view path) {
  // The first fitting row wins, so the order of ROUTES decides between a fixed path and a "{name}"
  // route that would also match it.
  for (const Route& route : ROUTES) {
    if (route.method != method) continue;
    if (route.path.ends_with(kNamePlaceholder)) {
      const std::string_view prefix = route.path.substr(0, route.path.size() - kNamePlaceholder.size());
      if (auto name = name_after(path, prefix)) return std::pair{&route, std::move(*name)};
    } else if (route.path == path) {
      return std::pair{&route, std::string()};
    }
  }
  return std::nullopt;
}

BridgeResponse serve(Endpoint endpoint, BridgeHandler& handler, const BridgeRequest& request, const std::string& name,
                     std::string_view query) {
  // With no default case the compiler can warn when a new Endpoint value has no branch; the return
  // after the switch covers values outside the enumeration.
  switch (endpoint) {
    case Endpoint::health:
      return json_response(200, handler.health());
    case Endpoint::endpoints:
      return json_response(200, handler.endpoints());
    case Endpoint::registry:
      return json_response(200, handler.registry());
    case Endpoint::cards:
      return answer(handler.ui_cards(), 500);
    case Endpoint::discovery:
      return answer(handler.discovery_state(), 500);
    case Endpoint::archive:
      return answer(handler.archive_state(), 500);
    case Endpoint::config:
      return answer(handler.app_config(), 500);
    case Endpoint::window:
      return answer(handler.app_window(), 500);
    case Endpoint::product_tiles:
      return answer(handler.product_tiles(), 500);
    case Endpoint::detail_units:
      return answer(handler.detail_units(), 500);
    case Endpoint::query:
      return answer(handler.query(query_param(query, "sql").value_or("")), 500);
    case Endpoint::get_property:
      return answer(handler.get_property(name), 500);
    case Endpoint::set_property:
      return set_property(handler, request, name);
    case Endpoint::element:
      return answer(handler.element(name), 404);
    case Endpoint::callback:
      return invoke_callback(handler, request);
    case Endpoint::quit:
      return answer(handler.quit(), 500);
    case Endpoint::click:
      return click(handler, request);
    case Endpoint::test_cleanup:
      return test_cleanup(handler, query);
  }
  return not_found(request.method, request.target);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The target's path, without its trailing slashes, and its query.
std::pair<std::string_view, std::string_view> split_target(std::string_view target) {
  std::string_view path = target;
  std::string_view query;
  // Only the first "?" splits, and it does so before slashes are stripped: "/a/?q=1?2/" gives path
  // "/a" and query "q=1?2/". A target of "/" ends as an empty path.
  if (const size_t mark = path.find('?'); mark != std::string_view::npos) {
    query = path.substr(mark + 1);
    path = path.substr(0, mark);
  }
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return {path, query};
}

}  // namespace

BridgeResponse route_request(BridgeHandler& handler, const BridgeRequest& request) {
  const auto [path, query] = split_target(request.target);
  const auto matched = match_route(request.method, path);
  if (!matched) return not_found(request.method, path);
  return serve(matched->first->endpoint, handler, request, matched->second, query);
}

// Runs the same split and match as route_request, so both agree on the endpoint; the body is not
// looked at.
std::optional<Endpoint> requested_endpoint(const BridgeRequest& request) {
  const auto matched = match_route(request.method, split_target(request.target).first);
  if (!matched) return std::nullopt;
  return matched->first->endpoint;
}

// Indent -1 keeps the text on one line, and non-ASCII characters stay as UTF-8. The replace
// handler puts U+FFFD for invalid bytes, where the library's default would throw.
std::string compact_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

BridgeResponse json_response(int status, const json& value) { return {status, compact_json(value)}; }

BridgeResponse error_response(int status, std::string_view text) {
  return json_response(status, json{{"error", text}});
}

std::expected<json, std::string> read_json_body(const BridgeRequest& request) {
  if (!text::is_valid_utf8(request.body)) {
    return std::unexpected("Failed to read request body: body is not valid UTF-8");
  }
  // The one reader: a member given twice refuses the body rather than acting
  // on whichever value came last.
  auto body = platform::parse_json(request.body);
  if (!body) return std::unexpected("Invalid JSON body: " + body.error());
  return std::move(*body);
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  // Parts are tried left to right and the first match wins: for "a", "a=1&a=2" gives "1". A part
  // without "=" is skipped, a value may hold further "=" signs, and the name is compared
  // undecoded.
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (const size_t eq = part.find('='); eq != std::string_view::npos && part.substr(0, eq) == name) {
      return percent_decode(part.substr(eq + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
      ++i;
    } else if (c != '%') {
      bytes.push_back(c);
      ++i;
    } else if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 3;
    } else {
      // A stray "%" keeps the (up to) two characters after it undecoded.
      const size_t kept = std::min<size_t>(3, text.size() - i);
      // In "%zz+" the first three characters stay and the "+" still becomes a space; a "%" at the
      // very end is kept alone.
      bytes.append(text.substr(i, kept));
      i += kept;
    }
  }
  // Done once at the end because one character can span several escapes: "%C3%A9" is two bytes
  // that are valid only together.
  return text::to_utf8_lossy(bytes);
}

json route_json(const Route& route) { return json{{"method", route.method}, {"path", route.path}}; }

}  // namespace mw::snagrove
