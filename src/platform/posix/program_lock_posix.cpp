/*
 * Holds the run-directory lock through flock on one lock file. Each main program keeps a shared
 * lock for its whole life and the updater takes an exclusive one, so each side blocks the other.
 * Closing the descriptor is what releases the lock, which is why release, destruction and the
 * hand-over all close it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/program_lock.h"

namespace bw::platform {

namespace fs = std::filesystem;

ProgramRunLock::ProgramRunLock(std::string run_dir) : run_dir_(std::move(run_dir)) {
  // An empty run_dir leaves fd_ at -1, so held() reports false.
  if (run_dir_.empty()) return;
  const std::string path = run_dir_ + "/" + kRunLockName;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  // A signal can interrupt the blocking wait, so only EINTR retries. Any other error drops the
  // descriptor, leaving held() false.
  while (flock(fd_, LOCK_SH) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

ProgramRunLock::~ProgramRunLock() {
  if (fd_ >= 0) close(fd_);
}

bool ProgramRunLock::HandOverInterruptedUpdate() {
  const fs::path dir(run_dir_);
  std::error_code ec;
  // For a run_dir of /opt/app the journal is /opt/app.update/journal.
  const fs::path journal = dir.parent_path() / (dir.filename().string() + ".update") / "journal";
  const std::string updater = (dir / ExecutableName("Update")).string();
  if (!fs::exists(journal, ec) || !IsExecutableFile(updater)) return false;
  // The updater waits for this lock; it must be free before the updater starts.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  ProcessRequest request;
  request.program = updater;
  std::string error;
  return StartDetached(request, &error);
}

UpdaterRunLock::~UpdaterRunLock() { Release(); }

bool UpdaterRunLock::Acquire(const std::string& run_dir, const std::function<void()>& on_waiting) {
  Release();
  const std::string path = run_dir + "/" + kRunLockName;
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK && on_waiting) on_waiting();
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int error = errno;
      Release();
      errno = error;
      return false;
    }
  }
  return true;
}

void UpdaterRunLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace bw::platform
