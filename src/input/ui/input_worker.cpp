#include "input/ui/input_worker.h"

namespace bw::input::ui {

void InputWorker::Start(const core::CancelToken& token, std::function<void()> body) {
  std::lock_guard lock(mutex_);
  std::erase_if(jobs_, [](Job& job) {
    if (!*job.finished) return false;
    job.thread.join();
    return true;
  });
  // A job started after Shutdown runs already cancelled, so it ends at once and is still joined.
  if (shut_down_) token.Cancel();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  jobs_.push_back(Job{std::thread([body = std::move(body), finished] {
                        body();
                        *finished = true;
                      }),
                      token, finished});
}

void InputWorker::Shutdown() {
  std::vector<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    jobs.swap(jobs_);
  }
  for (Job& job : jobs) job.token.Cancel();
  for (Job& job : jobs) job.thread.join();
}

}  // namespace bw::input::ui
