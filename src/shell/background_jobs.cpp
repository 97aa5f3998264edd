#include "shell/background_jobs.h"

namespace bw::shell {

void BackgroundJobs::Start(const core::CancelToken& token, std::function<void()> body) {
  std::lock_guard lock(mutex_);
  std::erase_if(jobs_, [](Job& job) {
    if (!*job.finished) return false;
    job.thread.join();
    return true;
  });
  // After Shutdown a job would outlive the receiver's promise to join it: it starts already cancelled, so
  // its runs return at once, and it is joined like any other.
  if (shut_down_) token.Cancel();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  jobs_.push_back(Job{std::thread([body = std::move(body), finished] {
                        body();
                        *finished = true;
                      }),
                      token, finished});
}

void BackgroundJobs::Shutdown() {
  std::vector<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    jobs.swap(jobs_);
  }
  for (Job& job : jobs) job.token.Cancel();
  for (Job& job : jobs) job.thread.join();
}

}  // namespace bw::shell
