/*
 * Renders an error as the name of its kind around its message, with "Unavailable" as the starting
 * value that the other kinds replace.
 */
#include "service/api/service_error.h"

#include "platform/debug_form.h"

namespace mw {

std::string debug_form(const ServiceError& error) {
  const char* name = "Unavailable";
  switch (error.kind) {
    case ServiceErrorKind::NotFound:
      name = "NotFound";
      break;
    case ServiceErrorKind::Conflict:
      name = "Conflict";
      break;
    case ServiceErrorKind::Unavailable:
      break;
  }
  return debug_variant(name, error.message);
}

}  // namespace mw
