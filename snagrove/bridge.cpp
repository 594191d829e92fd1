#include "snagrove/bridge.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace mw::snagrove {
namespace {

// One call's reply channel. The waiter holds it until it returns; the posted
// task holds it through its ReplySender.
struct ReplyChannel {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<BridgeResult> answer;
  bool sender_gone = false;
};

// The sending end. Dropping it, answered or not, wakes the waiter, so a task
// the event loop discards unrun ends the wait at once.
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplyChannel> channel) : channel_(std::move(channel)) {}
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() {
    {
      std::lock_guard lock(channel_->mutex);
      channel_->sender_gone = true;
    }
    channel_->ready.notify_all();
  }

  void send(BridgeResult result) {
    {
      std::lock_guard lock(channel_->mutex);
      channel_->answer = std::move(result);
    }
    channel_->ready.notify_all();
  }

 private:
  std::shared_ptr<ReplyChannel> channel_;
};

// What the event loop holds: the work and the sending end, nothing else. The
// loop may copy the closure around it, so the work runs at most once.
struct PostedTask {
  PostedTask(UiWork w, std::shared_ptr<ReplyChannel> channel) : work(std::move(w)), sender(std::move(channel)) {}

  UiWork work;
  ReplySender sender;

  void run() {
    if (!work) return;
    BridgeResult result = work();
    work = nullptr;  // its inputs die on the UI thread
    sender.send(std::move(result));
  }
};

}  // namespace

std::string_view post_failure_name(PostFailure failure) {
  switch (failure) {
    case PostFailure::EventLoopTerminated:
      return "EventLoopTerminated";
    case PostFailure::NoEventLoopProvider:
      return "NoEventLoopProvider";
  }
  return "EventLoopTerminated";
}

BridgeResult run_on_ui_thread(const UiPoster& post, UiWork work, std::chrono::nanoseconds limit) {
  auto channel = std::make_shared<ReplyChannel>();
  auto task = std::make_shared<PostedTask>(std::move(work), channel);
  auto posted = post([task = std::move(task)] { task->run(); });
  if (!posted) return std::unexpected("Event loop error: " + std::string(post_failure_name(posted.error())));

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(channel->mutex);
  channel->ready.wait_until(lock, deadline, [&] { return channel->answer.has_value() || channel->sender_gone; });
  if (channel->answer) return std::move(*channel->answer);
  if (channel->sender_gone) return std::unexpected(std::string("UI query timed out: Disconnected"));
  return std::unexpected(std::string("UI query timed out: Timeout"));
}

}  // namespace mw::snagrove
