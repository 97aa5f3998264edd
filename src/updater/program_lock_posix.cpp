/*
 * Holds an exclusive flock on the run directory's lock file. The lock lasts while fd_ is open, so
 * Release or the destructor lets waiting programs go on.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "updater/program_lock.h"
#include "updater/updater_paths.h"

namespace bw::updater {

ProgramLock::~ProgramLock() { Release(); }

bool ProgramLock::Acquire(const std::filesystem::path& run_dir, const std::function<void()>& on_waiting) {
  Release();
  const std::string path = (run_dir / kLockName).string();
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  // Only a busy lock calls on_waiting. An EINTR during the blocking wait below just retries it.
  if (errno == EWOULDBLOCK && on_waiting) on_waiting();
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      Release();
      return false;
    }
  }
  return true;
}

void ProgramLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace bw::updater
