#pragma once
// A weak handle of the main window that any thread may carry, but that only
// the thread which made it (the UI thread) can upgrade: a worker posts a
// closure to the event loop and upgrades there.

#include <QPointer>
#include <thread>

namespace mw {

class MainWindow;

class WeakWindow {
 public:
  WeakWindow() = default;
  WeakWindow(MainWindow* window, std::thread::id owner) : window_(window), owner_(owner) {}

  // The window while it exists and the caller is on the owning thread;
  // nullptr otherwise.
  MainWindow* upgrade() const {
    if (std::this_thread::get_id() != owner_) return nullptr;
    return window_.data();
  }

 private:
  QPointer<MainWindow> window_;
  std::thread::id owner_;
};

}  // namespace mw
