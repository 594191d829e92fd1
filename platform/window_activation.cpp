#include "platform/window_activation.h"

namespace mw::platform {

void focus_window_titled(std::string_view) {}

}  // namespace mw::platform
