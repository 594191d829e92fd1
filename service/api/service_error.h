#pragma once
// The error of the in-memory item and recipient operations.

#include <string>

namespace mw {

enum class ServiceErrorKind { NotFound, Conflict, Unavailable };

// A failed item or recipient operation: its kind and a message naming the id.
// Callers tell a version conflict by the word "conflict" in its debug form.
struct ServiceError {
  ServiceErrorKind kind;
  std::string message;

  bool operator==(const ServiceError&) const = default;
};

// `Conflict("item … version conflict: expected 1 got 2")`.
std::string debug_form(const ServiceError& error);

}  // namespace mw
