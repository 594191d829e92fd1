#pragma once
// The whole run of the program: start-up, the event loop, and the end of the
// process. The executable's entry calls it; so does the test build of the
// program, after pointing the remote services at its mock servers.

namespace mw {

// Runs on the main thread, which becomes the UI thread, and ends the process
// itself: 0 after the window closed (or the bridge's quit), 1 when start-up
// failed, with the reason on standard error.
[[noreturn]] void run_program(int argc, char** argv);

}  // namespace mw
