// Runs a page's tool calls off the UI thread and hands each result back to the page on its own thread. Every
// job gets a thread and a cancel token of its own; the destructor cancels the jobs still running (their
// children are ended: SIGTERM, a short grace, SIGKILL) and only then joins the threads, so closing a page
// never waits on a hung tool.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/run_control.h"

namespace bw::shell {

class BackgroundJobs {
 public:
  // Results are handed to receiver's thread; receiver must outlive this object.
  // deadline, when given, bounds every run a job makes, so a device that stopped answering ends the job.
  explicit BackgroundJobs(QObject* receiver, std::optional<std::chrono::milliseconds> deadline = std::nullopt)
      : receiver_(receiver), deadline_(deadline) {}
  ~BackgroundJobs() { Shutdown(); }
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // Calls work(control) on a new thread, then done(result) on the receiver's thread, unless the receiver is
  // gone by then. work must not touch widgets. Returns the job's cancel token (cancelling it ends the job's
  // run at once; done still follows, with whatever the cut-short run gave).
  template <typename Work, typename Done>
  core::CancelToken Run(Work work, Done done) {
    core::CancelToken token;
    Start(token, [receiver = receiver_, token, deadline = deadline_, work = std::move(work),
                  done = std::move(done)]() mutable {
      auto result = work(core::RunControl{token, deadline});
      QMetaObject::invokeMethod(
          receiver,
          [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
          Qt::QueuedConnection);
    });
    return token;
  }

  // Cancels every job and joins every thread. Results not delivered yet are never delivered.
  void Shutdown();

  QObject* receiver() const { return receiver_; }

 private:
  struct Job {
    std::thread thread;
    core::CancelToken token;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void Start(const core::CancelToken& token, std::function<void()> body);

  QObject* receiver_;
  std::optional<std::chrono::milliseconds> deadline_;
  std::mutex mutex_;
  std::vector<Job> jobs_;  // finished ones are joined when the next one starts
  bool shut_down_ = false;
};

// The job a page runs for its latest request of one kind: a newer request ends the older one, whose answer
// would only be dropped.
class LatestRun {
 public:
  void Replace(core::CancelToken token) {
    Cancel();
    token_ = std::move(token);
  }
  void Cancel() const {
    if (token_) token_->Cancel();
  }

 private:
  std::optional<core::CancelToken> token_;
};

}  // namespace bw::shell
