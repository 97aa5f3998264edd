/*
 * Turns a ps listing into app process entries and maps a list item's text back to its package.
 * ParseAppProcesses splits each line into whitespace columns and checks user, state and name
 * against the filters below. ProcessItemText and PackageOfProcessItem form a round trip through
 * the item text, checking the name again on the way back. AdbProcessTable runs two ps forms in one
 * shell line, which is why the parser drops repeated PIDs.
 */
#include "apps/process_list.h"

#include <set>

#include "apps/app_lists.h"
#include "apps/package_ops.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "core/tool_output.h"

namespace bw::apps {

namespace {

std::vector<std::string> Columns(std::string_view line) {
  std::vector<std::string> columns;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) columns.emplace_back(line.substr(start, i - start));
  }
  return columns;
}

bool AppUser(std::string_view user) {
  if (user.size() < 4 || user[0] != 'u') return false;
  size_t i = 1;
  while (i < user.size() && user[i] >= '0' && user[i] <= '9') ++i;
  // Example: u0_a123 passes, since the digits stop at index 2, an underscore follows and more text
  // comes after it; u0_ and u_a1 fail, as do users such as system or root.
  return i > 1 && i + 1 < user.size() && user[i] == '_';
}

bool StateLetter(std::string_view state) {
  return state.size() == 1 && ((state[0] >= 'A' && state[0] <= 'Z') || (state[0] >= 'a' && state[0] <= 'z'));
}

std::string WithoutSuffix(std::string_view name) { return std::string(name.substr(0, name.find(':'))); }

bool ProcessNameValid(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    // Only letters, digits, underscores and dots may follow the first colon, so a second colon or
    // a trailing colon rejects the name.
    const std::string_view suffix = name.substr(colon + 1);
    if (suffix.empty()) return false;
    for (char c : suffix) {
      const bool ok =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
      if (!ok) return false;
    }
  }
  return core::IsAndroidPackageName(WithoutSuffix(name));
}

}  // namespace

std::vector<AppProcess> ParseAppProcesses(std::string_view ps_output) {
  std::vector<AppProcess> processes;
  std::set<std::string> seen_pids;
  for (const std::string& line : core::SplitText(core::NormaliseLineEnds(ps_output), "\n")) {
    const std::vector<std::string> columns = Columns(line);
    if (columns.size() < 4) continue;
    const std::string& user = columns.front();
    const std::string& name = columns.back();
    const std::string& state = columns[columns.size() - 2];
    if (!AppUser(user) || !StateLetter(state) || !ProcessNameValid(name)) continue;
    // The PID in the second column decides duplicates; the first line carrying it wins.
    if (!seen_pids.insert(columns[1]).second) continue;
    processes.push_back({user, state, name});
  }
  return processes;
}

std::string ProcessItemText(const AppProcess& process) { return process.state + " " + process.name; }

std::string PackageOfProcessItem(std::string_view item_text) {
  const size_t space = item_text.rfind(' ');
  // Example: S com.x:remote gives com.x; a text with no space is checked whole.
  const std::string_view name = space == std::string_view::npos ? item_text : item_text.substr(space + 1);
  if (!ProcessNameValid(name)) return {};
  return WithoutSuffix(name);
}

// Both commands travel as one shell string, so the device shell runs them one after the other and
// hides their error output.
core::Command AdbProcessTable(const std::string& tool_dir, const std::string& serial) {
  return core::AdbShell(tool_dir, serial, {"ps -A 2>/dev/null; ps 2>/dev/null"});
}

}  // namespace bw::apps
