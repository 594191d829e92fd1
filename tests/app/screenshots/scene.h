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

}  // namespace mw::test
