#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/instances.h"

namespace bw::platform {

namespace {

constexpr const char* kRecordName = "/instances.lock";

bool OwnPrivateFolder(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

int LockRetrying(int fd, int operation) {
  int rc;
  do {
    rc = flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime != nullptr && runtime[0] == '/' ? runtime : "";
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  }
  const std::string folder = base + "/bridgewick-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return OwnPrivateFolder(folder) ? folder : std::string();
}

InstanceRecord::InstanceRecord(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) return;
  fd_ = open((folder_ + kRecordName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0 && LockRetrying(fd_, LOCK_SH) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

InstanceRecord::~InstanceRecord() {
  if (fd_ >= 0) close(fd_);
}

bool InstanceRecord::OthersRunning() {
  if (fd_ < 0) return false;
  // A second description of the same file: its exclusive lock is refused while any copy, this one
  // included, holds the shared one; so this copy's own is let go for the question and taken back.
  const int probe = open((folder_ + kRecordName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (probe < 0) return false;
  LockRetrying(fd_, LOCK_UN);
  const bool alone = LockRetrying(probe, LOCK_EX | LOCK_NB) == 0;
  close(probe);
  LockRetrying(fd_, LOCK_SH);
  return !alone;
}

}  // namespace bw::platform
