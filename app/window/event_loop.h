#pragma once
// The window's side of post_to_ui: Qt's event loop as the UI loop the model
// posts to.

namespace mw {

// Installs the application object's event loop as the UI loop. A post made
// while no application object exists is refused, as after the loop ended.
void install_qt_event_loop();

}  // namespace mw
