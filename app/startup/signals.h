#pragma once

namespace mw {

// Ends the event loop cleanly on SIGTERM, SIGINT or SIGHUP, as closing the
// window would. Call once, after the application object exists.
void quit_on_termination_signals();

}  // namespace mw
