#pragma once
// Helpers that let a read of every stored card overlap the work made of each
// card: a list that a follower walks while the reader still fills it, and a
// piece of work on a thread of its own. Any thread; no Qt.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mw {

// Items as a reader makes them, followed item by item by one follower, so
// that the follower is done about when the read is. The list is sized once
// and never moves while it is followed; items beyond that size (added to the
// store between the count and the read) wait in `late` until the follower is
// done, and `take_late` hands them over then.
template <class Item>
class ReadAlong {
 public:
  explicit ReadAlong(std::size_t expected) { items_.reserve(expected); }

  void add(Item item) {
    if (items_.size() == items_.capacity()) {
      late_.push_back(std::move(item));
      return;
    }
    items_.push_back(std::move(item));
    if (items_.size() % 64 == 0) publish(items_.size());
  }
  void close() { publish(items_.size() | kClosed); }

  // Calls `each(item)` for every item as it is added, until the list
  // closes. The follower may move from the item: nothing else reads it.
  template <class Each>
  void follow(Each&& each) {
    std::size_t done = 0;
    for (;;) {
      const std::uint64_t state = state_.load(std::memory_order_acquire);
      for (const std::size_t ready = state & ~kClosed; done < ready; ++done) each(items_[done]);
      if (state & kClosed) return;
      state_.wait(state, std::memory_order_acquire);
    }
  }

  // Once the follower is done: the items it never saw, in the order added.
  std::vector<Item> take_late() && { return std::move(late_); }

 private:
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 63;
  void publish(std::uint64_t state) {
    state_.store(state, std::memory_order_release);
    state_.notify_all();
  }

  std::vector<Item> items_;
  std::vector<Item> late_;
  std::atomic<std::uint64_t> state_{0};
};

// `work` on a thread of its own while the caller goes on; when no thread can
// be started it waits for `finish`, which runs it on the caller's.
class Beside {
 public:
  explicit Beside(std::function<void()> work) {
    try {
      thread_.emplace(work);
    } catch (const std::system_error&) {
      later_ = std::move(work);
    }
  }
  Beside(Beside&&) = default;
  ~Beside() { finish(); }
  void finish() {
    if (thread_ && thread_->joinable()) thread_->join();
    thread_.reset();
    if (later_) std::exchange(later_, nullptr)();
  }

 private:
  std::optional<std::jthread> thread_;
  std::function<void()> later_;
};

}  // namespace mw
