// The lock every running main program holds on its run directory, so the updater can wait for all of them to
// end before it replaces files, and the hand-over to the updater after an update was interrupted.
#pragma once

#include <functional>
#include <string>

namespace bw::platform {

// The lock file's name inside the run directory.
inline constexpr const char* kRunLockName = ".bridgewick.lock";

class ProgramRunLock {
 public:
  // Takes a shared lock on run_dir + "/.bridgewick.lock", waiting while the updater holds it exclusively.
  // In a folder that cannot be written nothing is held: the updater could not replace files there either.
  explicit ProgramRunLock(std::string run_dir);
  ~ProgramRunLock();
  ProgramRunLock(const ProgramRunLock&) = delete;
  ProgramRunLock& operator=(const ProgramRunLock&) = delete;

  bool held() const { return fd_ >= 0; }

  // When the updater's journal beside the run directory is still there, an update was interrupted: releases
  // the lock and starts run_dir + "/Update" to finish or undo it. True when it was started; the caller
  // then ends.
  bool HandOverInterruptedUpdate();

 private:
  std::string run_dir_;
  int fd_ = -1;
};

// The updater's side: the same lock, held exclusively, so no main program runs from the folder meanwhile.
class UpdaterRunLock {
 public:
  UpdaterRunLock() = default;
  ~UpdaterRunLock();
  UpdaterRunLock(const UpdaterRunLock&) = delete;
  UpdaterRunLock& operator=(const UpdaterRunLock&) = delete;

  // Takes the lock, calling on_waiting once if a main program still holds it, then blocking until every
  // one has ended. False (errno telling why) when the lock file cannot be opened or locked.
  bool Acquire(const std::string& run_dir, const std::function<void()>& on_waiting);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace bw::platform
