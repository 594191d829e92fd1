/*
 * Answers each look-up with NotFound carrying the requested id; the store parameter is unnamed
 * because nothing reads it.
 */
#include "service/api/recipients.h"

#include <fmt/format.h>

namespace mw::recipients {

std::expected<RecipientView, ServiceError> recipient_view(const VersionedRepository&, const std::string& recipient_id) {
  return std::unexpected(ServiceError{ServiceErrorKind::NotFound, fmt::format("recipient {} not found", recipient_id)});
}

}  // namespace mw::recipients
