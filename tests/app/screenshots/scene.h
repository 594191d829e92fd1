#pragma once
// Scenes of the Xvfb screenshot run. Each scene file registers its scenes at
// start (one static `register_scene` call each); the run opens a fresh,
// shown window per scene, lets the scene fill it with fixture data or open a
// dialog, and writes what the window draws to `<out dir>/<file>`.

#include <functional>

#include "app/window/main_window.h"

namespace mw::test {

using SceneSetup = std::function<void(MainWindow& window)>;

// Registers a scene that writes `file` (e.g. "toast.png"); returns true so it
// can initialise a static.
bool register_scene(const char* file, SceneSetup setup);

// Rests the pointer on the cut line named `line_name` (a TipText) until its
// tooltip shows the whole text; warns when it does not.
void show_tip_of(MainWindow& window, const char* line_name);

}  // namespace mw::test
