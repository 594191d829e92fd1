#include "platform/debug_form.h"

#include <fmt/format.h>

#include <system_error>

namespace mw {

std::string errno_text(int error_number) { return std::system_category().message(error_number); }

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string debug_variant(std::string_view variant) { return std::string(variant); }

std::string debug_variant(std::string_view variant, std::string_view text) {
  return fmt::format("{}({})", variant, debug_quoted(text));
}

std::string debug_optional(const std::optional<std::string>& value) {
  return value ? fmt::format("Some({})", debug_quoted(*value)) : std::string("None");
}

std::string debug_record(std::string_view type,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out(type);
  out += " {";
  bool first = true;
  for (const auto& [name, value] : fields) {
    out += first ? " " : ", ";
    first = false;
    out += name;
    out += ": ";
    out += value;
  }
  out += first ? "}" : " }";
  return out;
}

}  // namespace mw
