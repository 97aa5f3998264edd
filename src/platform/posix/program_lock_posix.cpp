#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/program_lock.h"

extern char** environ;

namespace bw::platform {

namespace fs = std::filesystem;

ProgramRunLock::ProgramRunLock(std::string run_dir) : run_dir_(std::move(run_dir)) {
  if (run_dir_.empty()) return;
  const std::string path = run_dir_ + "/.bridgewick.lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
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
  const fs::path journal = dir.parent_path() / (dir.filename().string() + ".update") / "journal";
  const std::string updater = (dir / "Update").string();
  if (!fs::exists(journal, ec) || access(updater.c_str(), X_OK) != 0) return false;
  // The updater waits for this lock; it must be free before the updater starts.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const argv[] = {const_cast<char*>(updater.c_str()), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, updater.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return error == 0;
}

}  // namespace bw::platform
