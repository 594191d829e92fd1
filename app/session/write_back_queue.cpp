#include "app/session/write_back_queue.h"

#include <exception>

#include "platform/log.h"
#include "platform/thread.h"

namespace mw {

bool WriteBackQueue::post(std::string tag, std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(Job{std::move(tag), std::move(job)});
    if (state_->running) return true;
    state_->running = true;
  }
  if (spawn_detached("write-back", [state = state_] { drain(state); })) return true;
  // No worker: drop what was queued for it so a later post starts afresh.
  std::lock_guard lock(state_->mutex);
  for (const Job& dropped : state_->jobs) logf("[{}] failed to spawn thread", dropped.tag);
  state_->jobs.clear();
  state_->running = false;
  state_->idle.notify_all();
  return false;
}

// The worker's loop: owns the front job while it runs, reports only through
// the jobs' own log lines, and ends when it finds the queue empty.
void WriteBackQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(state->mutex);
      if (state->jobs.empty()) {
        state->running = false;
        state->idle.notify_all();
        return;
      }
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    try {
      job.body();
    } catch (const std::exception& error) {
      logf("[{}] thread failed: {}", job.tag, error.what());
    } catch (...) {
      logf("[{}] thread failed: unknown exception", job.tag);
    }
  }
}

void WriteBackQueue::wait_idle() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return !state_->running && state_->jobs.empty(); });
}

}  // namespace mw
