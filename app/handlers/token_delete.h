#pragma once
// Forgetting a token in the keyring for the settings dialog's "Clear"
// buttons. UI thread only.

#include <string_view>

#include "app/window/weak_window.h"
#include "service/security/secret_store.h"

namespace mw {

// Deletes the secret behind `reference`; an entry that is already gone counts
// as deleted. Any other failure leaves the token where it is, so the caller
// keeps its "configured" state: false after a warning toast "Failed to clear
// {service} token: {cause}".
bool delete_token(const WeakWindow& window, const SecretStore& secrets, std::string_view reference,
                  std::string_view service);

}  // namespace mw
