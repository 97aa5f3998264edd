// Runs the system tools' adb calls off the UI thread and hands each result back on the receiver's thread.
// Every job has its own thread and cancel token; Shutdown (and the destructor) cancels the jobs still
// running, which ends their children, and only then joins the threads.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/run_control.h"

namespace bw::system::ui {

class ToolJobs {
 public:
  // receiver must outlive this object.
  explicit ToolJobs(QObject* receiver) : receiver_(receiver) {}
  ~ToolJobs() { Shutdown(); }
  ToolJobs(const ToolJobs&) = delete;
  ToolJobs& operator=(const ToolJobs&) = delete;

  // work(control) on a new thread (it must not touch widgets), then done(result) on the receiver's thread.
  template <typename Work, typename Done>
  void Run(Work work, Done done) {
    core::CancelToken token;
    Start(token, [receiver = receiver_, token, work = std::move(work), done = std::move(done)]() mutable {
      auto result = work(core::RunControl{token, std::nullopt});
      QMetaObject::invokeMethod(
          receiver,
          [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
          Qt::QueuedConnection);
    });
  }

  // Cancels every job and joins its thread; results not delivered yet are dropped with the receiver.
  void Shutdown();

 private:
  struct Job {
    std::thread thread;
    core::CancelToken token;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void Start(const core::CancelToken& token, std::function<void()> body);

  QObject* receiver_;
  std::mutex mutex_;
  std::vector<Job> jobs_;
  bool shut_down_ = false;
};

}  // namespace bw::system::ui
