#pragma once
// One session's direct write-backs to GitHub (the sidebar's field saves, the
// recipient picker's links), run one after another in the order the handlers
// queued them, so two quick saves of one field reach GitHub in the order the
// user made them and the last save wins there as it does in the window. The
// UI thread queues; one worker thread, started when a job arrives and ending
// when the queue is empty, runs the jobs. A job that throws is logged and the
// next one runs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace mw {

class WriteBackQueue {
 public:
  WriteBackQueue() = default;
  WriteBackQueue(const WriteBackQueue&) = delete;
  WriteBackQueue& operator=(const WriteBackQueue&) = delete;

  // Queues `job` behind every job queued before it; `tag` names it in the
  // log line of a job that throws or of a worker that could not start. False
  // when no worker runs and none could be started (the job is dropped).
  bool post(std::string tag, std::function<void()> job);

  // Blocks until every job queued so far has run and the worker has ended:
  // how a test knows its writes are done. The program never waits on it (a
  // quit ends the jobs with the process); never call it on the UI thread
  // while a job waits for it.
  void wait_idle();

 private:
  struct Job {
    std::string tag;
    std::function<void()> body;
  };
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Job> jobs;  // guarded by mutex
    bool running = false;  // a worker owns the queue; guarded by mutex
  };
  static void drain(const std::shared_ptr<State>& state);

  // Shared with the worker, so a worker still running when the session goes
  // finishes its jobs on state that stays alive.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace mw
