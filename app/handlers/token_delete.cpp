/*
 * Folds the keyring's answer into one bool; a failure goes out twice, in debug form to the log and
 * as its plain message in a toast.
 */
#include "app/handlers/token_delete.h"

#include <fmt/format.h>

#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/log.h"

namespace mw {

bool delete_token(const WeakWindow& window, const SecretStore& secrets, std::string_view reference,
                  std::string_view service) {
  auto deleted = secrets.delete_secret(reference);
  // error() is read only once the delete has failed.
  if (deleted || deleted.error().kind == SecretStoreErrorKind::Missing) return true;
  logf("[settings] Failed to clear {} token: {}", service, debug_form(deleted.error()));
  show_toast(window, fmt::format("Failed to clear {} token: {}", service, deleted.error().message),
             /*has_undo=*/false, /*is_warning=*/true);
  return false;
}

}  // namespace mw
