// Waits until no main program runs from the run directory, and keeps new ones waiting while held.
#pragma once

#include <filesystem>
#include <functional>

namespace bw::updater {

class ProgramLock {
 public:
  ProgramLock() = default;
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

  // Takes the run directory's lock exclusively, calling on_waiting once if a main program still holds it,
  // then blocking until every one has ended. False when the lock file cannot be opened.
  bool Acquire(const std::filesystem::path& run_dir, const std::function<void()>& on_waiting);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace bw::updater
