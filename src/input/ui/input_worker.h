// Runs the input area's tool calls off the UI thread and hands each result back on the receiver's thread.
// Every job has a thread and a cancel token; the destructor cancels what still runs (the children are
// ended) and only then joins, so closing the program never waits on a hung tool.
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

namespace bw::input::ui {

class InputWorker {
 public:
  explicit InputWorker(QObject* receiver) : receiver_(receiver) {}
  ~InputWorker() { Shutdown(); }
  InputWorker(const InputWorker&) = delete;
  InputWorker& operator=(const InputWorker&) = delete;

  // work(control) on a new thread, then done(result) on the receiver's thread (dropped when the receiver is
  // gone by then). The receiver must outlive this object.
  // work must not touch widgets.
  template <typename Work, typename Done>
  void Run(Work work, Done done) {
    core::CancelToken token;
    Start(token, [receiver = receiver_, token, work = std::move(work), done = std::move(done)]() mutable {
      auto result = work(core::RunControl{token, std::nullopt});
      // The receiver outlives the job: its owner joins every job before it is destroyed.
      QMetaObject::invokeMethod(
          receiver,
          [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
          Qt::QueuedConnection);
    });
  }

  // Cancels every job and joins every thread; results not delivered yet never are.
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

}  // namespace bw::input::ui
