// The copies of the program one user runs at the same time (main windows and quick-install windows), so a
// copy that closes leaves alone what the others still use, and a second start can find the first.
#pragma once

#include <string>

namespace bw::platform {

// The user's private folder for sockets and locks: "bridgewick-<uid>" under $XDG_RUNTIME_DIR (when absolute),
// else under the system's temporary folder. Created with mode 0700 when missing. Empty when the folder
// cannot be made or is not safely this user's (a link, another owner, or open to others).
std::string RuntimeFolder();

// Held by every running copy from its start to its end: a shared lock on folder + "/instances.lock".
class InstanceRecord {
 public:
  // folder: usually RuntimeFolder(); an empty one holds nothing.
  explicit InstanceRecord(std::string folder);
  ~InstanceRecord();
  InstanceRecord(const InstanceRecord&) = delete;
  InstanceRecord& operator=(const InstanceRecord&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& folder() const { return folder_; }

  // True when another copy holds the record now. Asked at the close; the record stays held. Two copies
  // closing at the same moment may each find the other gone, which is right: both are ending.
  bool OthersRunning();

 private:
  std::string folder_;
  int fd_ = -1;
};

}  // namespace bw::platform
