#include "snagrove/connections.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mw::snagrove {

using Clock = std::chrono::steady_clock;

Connections::Connections(std::size_t workers, Serve serve, std::size_t max_open,
                         std::chrono::milliseconds first_byte_wait)
    : serve_(std::move(serve)), max_open_(std::max<std::size_t>(max_open, 1)), first_byte_wait_(first_byte_wait) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  // The threads keep the name of the bridge thread that makes them: all of
  // them are the bridge's.
  poller_ = std::thread([this] { poll_idle(); });
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) workers_.emplace_back([this] { work(); });
}

Connections::~Connections() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // A worker inside a request stops reading or writing at once.
    for (const Entry& entry : entries_) ::shutdown(entry.connection->fd(), SHUT_RDWR);
  }
  ready_.notify_all();
  wake_poller();
  poller_.join();
  for (std::thread& worker : workers_) worker.join();
  while (!entries_.empty()) close_entry(entries_.begin());
  for (const int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void Connections::add(std::unique_ptr<OpenConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    const auto open = std::ranges::count_if(entries_, [](const Entry& entry) { return !entry.evicted; });
    if (static_cast<std::size_t>(open) >= max_open_) {
      // One whose head has begun but not ended (waiting for a worker, or
      // read by one) has made no request yet: it is as idle as one that
      // waits, however slowly its bytes come.
      const auto evictable = [](const Entry& entry) {
        return !entry.evicted && (entry.state != State::Busy || entry.connection->reading_head());
      };
      auto oldest = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (evictable(*it) && (oldest == entries_.end() || it->idle_since < oldest->idle_since)) oldest = it;
      }
      if (oldest == entries_.end()) {
        // Every one is being served: the newcomer waits for none of them.
        ::shutdown(connection->fd(), SHUT_RDWR);
        ::close(connection->fd());
        return;
      }
      if (oldest->state == State::Busy) {
        // Its worker alone may erase it: the read it waits in fails at once,
        // and the worker closes it.
        oldest->evicted = true;
        ::shutdown(oldest->connection->fd(), SHUT_RDWR);
      } else {
        close_entry(oldest);
      }
    }
    const bool ready = connection->holds_bytes();
    entries_.push_back(
        Entry{next_id_++, std::move(connection), ready ? State::Ready : State::Idle, Clock::now(), false});
    if (ready) ready_.notify_one();
  }
  wake_poller();
}

void Connections::wake_poller() {
  if (wake_[1] < 0) return;
  const char byte = 1;
  (void)!::write(wake_[1], &byte, 1);
}

void Connections::close_entry(std::list<Entry>::iterator it) {
  const int fd = it->connection->fd();
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  entries_.erase(it);
}

// Owns no connection: it marks an idle one ready when its next request
// begins, and closes it when none began in time.
void Connections::poll_idle() {
  std::vector<pollfd> watched;
  std::vector<std::uint64_t> ids;
  for (;;) {
    auto timeout = std::chrono::milliseconds(-1);
    watched.assign(1, pollfd{.fd = wake_[0], .events = POLLIN, .revents = 0});
    ids.assign(1, 0);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      const auto now = Clock::now();
      for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->state != State::Idle) {
          ++it;
          continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->idle_since + first_byte_wait_ - now);
        if (left.count() <= 0) {
          close_entry(it++);
          continue;
        }
        if (timeout.count() < 0 || left < timeout) timeout = left;
        watched.push_back(pollfd{.fd = it->connection->fd(), .events = POLLIN, .revents = 0});
        ids.push_back(it->id);
        ++it;
      }
    }
    if (::poll(watched.data(), watched.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR) return;
    char drained[64];
    while (wake_[0] >= 0 && ::read(wake_[0], drained, sizeof drained) > 0) {
    }
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      const auto it = std::ranges::find(entries_, ids[i], &Entry::id);
      if (it == entries_.end() || it->state != State::Idle) continue;
      it->state = State::Ready;
      ready_.notify_one();
    }
  }
}

void Connections::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto it = entries_.end();
    ready_.wait(lock, [&] {
      it = std::ranges::find(entries_, State::Ready, &Entry::state);
      return stopping_ || it != entries_.end();
    });
    if (stopping_) return;
    it->state = State::Busy;
    const std::uint64_t id = it->id;
    OpenConnection& connection = *it->connection;
    lock.unlock();
    const bool keep = serve_(connection);
    lock.lock();
    // Only this worker erases a busy entry, so it is still there.
    it = std::ranges::find(entries_, id, &Entry::id);
    if (!keep || stopping_ || it->evicted) {
      if (!stopping_) close_entry(it);
      continue;
    }
    it->idle_since = Clock::now();
    it->state = connection.holds_bytes() ? State::Ready : State::Idle;
    if (it->state == State::Ready) ready_.notify_one();
    lock.unlock();
    wake_poller();
    lock.lock();
  }
}

}  // namespace mw::snagrove
