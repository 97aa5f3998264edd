// The app processes of a "ps" listing, read by columns: the process name is the last column and the state
// letter the one before it, whatever the width of the columns in between (a WCHAN such as do_epoll_wait).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace bw::apps {

struct AppProcess {
  std::string user;   // "u0_a123", "u10_a5"
  std::string state;  // "S", "R", …
  std::string name;   // "com.example.app" or "com.example.app:remote"
  bool operator==(const AppProcess&) const = default;
};

// The lines whose user is "u" + digits + "_" + more, whose state is one letter and whose process name,
// without a ":suffix", follows the package-name grammar; other lines (the header, system users, hostile
// names) are skipped. A process listed twice (same PID) is kept once. Any line ends.
std::vector<AppProcess> ParseAppProcesses(std::string_view ps_output);

// The list item's text: state, a space, the process name.
std::string ProcessItemText(const AppProcess& process);

// The package to stop or show for an item's text: the text after its last space, without a ":suffix";
// empty when that fails the package-name grammar.
std::string PackageOfProcessItem(std::string_view item_text);

// "ps -A" for toybox, and plain "ps" for older systems whose ps lists every process by itself (and reads
// "-A" as a name filter); duplicates are dropped by the parser.
core::Command AdbProcessTable(const std::string& tool_dir, const std::string& serial);

}  // namespace bw::apps
