#pragma once
// A list shared between threads behind its own mutex; holders only replace
// it whole or copy it out, so the lock is never held across other work.

#include <mutex>
#include <utility>
#include <vector>

namespace mw {

// Written by the sync thread after a good cycle, copied by the UI thread.
template <class T>
class LockedList {
 public:
  void replace(std::vector<T> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
  }

  std::vector<T> copy() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  void append_to(std::vector<T>& out) const {
    std::lock_guard lock(mutex_);
    out.insert(out.end(), items_.begin(), items_.end());
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> items_;
};

}  // namespace mw
