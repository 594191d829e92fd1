#pragma once
// The bridge's open connections. One that waits for its next request holds
// no thread: a single poller watches them all and hands a connection to a
// worker only once its request's first byte is there. A connection whose
// request does not begin within `first_byte_wait` is closed, and past
// `max_open` connections the one idle longest is closed (one whose head has
// not all come counts as idle), so idle and slow connections, the owner's own
// included, can never keep the owner's next request waiting.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mw::snagrove {

inline constexpr std::size_t kMaxOpenConnections = 32;
inline constexpr std::chrono::milliseconds kFirstByteWait{2000};

// What the pool keeps of one connection while it waits.
class OpenConnection {
 public:
  virtual ~OpenConnection() = default;
  virtual int fd() const = 0;
  // Bytes of the next request already read from the socket.
  virtual bool holds_bytes() const = 0;
  // Whether a worker is still reading the head of its request; may be asked
  // from any thread.
  virtual bool reading_head() const = 0;
};

class Connections {
 public:
  // Reads and answers one request of the connection; false when the
  // connection is to be closed after it.
  using Serve = std::function<bool(OpenConnection&)>;

  Connections(std::size_t workers, Serve serve, std::size_t max_open = kMaxOpenConnections,
              std::chrono::milliseconds first_byte_wait = kFirstByteWait);
  // Ends every connection and waits for the threads.
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // Takes over a connection just accepted; its socket is closed by the pool.
  void add(std::unique_ptr<OpenConnection> connection);

 private:
  enum class State { Idle, Ready, Busy };
  struct Entry {
    std::uint64_t id;
    std::unique_ptr<OpenConnection> connection;
    State state;
    std::chrono::steady_clock::time_point idle_since;
    bool evicted;  // shut down while busy; its worker closes it
  };

  void poll_idle();
  void work();
  void wake_poller();
  void close_entry(std::list<Entry>::iterator it);

  Serve serve_;
  const std::size_t max_open_;
  const std::chrono::milliseconds first_byte_wait_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::list<Entry> entries_;
  std::uint64_t next_id_ = 0;
  bool stopping_ = false;
  int wake_[2] = {-1, -1};
  std::thread poller_;
  std::vector<std::thread> workers_;
};

}  // namespace mw::snagrove
