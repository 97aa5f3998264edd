/*
 * Records the adb servers that this process's adb runs started, so they can be ended when it
 * closes. AdbServerStartWatch reads a run's output through ParseAdbServerStart and notes the port
 * in a process-wide record guarded by a mutex. EndAdbServersStartedHere empties that record and
 * either leaves the servers in a hand-over file, when other copies are still running, or reads the
 * file and asks each remaining server to stop with kill-server on its port.
 * ShareAdbServersStartedHere must be called before that end for the hand-over to take place.
 */
#include "core/adb_server_start.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>

#include "core/adb_commands.h"
#include "core/files.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::core {
namespace {

// adb 29 and later: "* daemon not running; starting now at tcp:5037"; older: "* daemon not running.
// starting it now on port 5037 *". Success reads "* daemon started successfully" (older: with " *").
constexpr std::string_view kNotRunning = "* daemon not running";
constexpr std::string_view kStartedMarker = "* daemon started successfully";

// Takes the whole text as decimal digits; a sign, trailing characters or a value outside 1 to
// 65535 gives no port.
std::optional<int> PortNumber(std::string_view digits) {
  int port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) return {};
  return port;
}

// The port named by a "not running" line: the last ":"-separated part of a tcp socket address, or the word
// after "on port".
std::optional<int> PortOfStartLine(std::string_view line) {
  // For "... at tcp:5037", the text from at+4 is "tcp:5037"; cutting at the first space and then
  // after the last ':' leaves "5037".
  if (const std::size_t at = line.find(" at tcp:"); at != std::string_view::npos) {
    std::string_view address = line.substr(at + 4);
    address = address.substr(0, address.find(' '));
    return PortNumber(address.substr(address.rfind(':') + 1));
  }
  if (const std::size_t on = line.find(" on port "); on != std::string_view::npos) {
    // Skips the nine characters of " on port ", so "on port 5037 *" leaves "5037 *", then the word
    // before the space.
    std::string_view rest = line.substr(on + 9);
    return PortNumber(rest.substr(0, rest.find(' ')));
  }
  return {};
}

// One per process, holding every server noted and the sharing set for the close; the mutex guards
// both.
struct Record {
  std::mutex mutex;
  std::vector<StartedAdbServer> servers;
  AdbServerSharing sharing;
};

// Never destroyed: threads that outlive main may still finish an adb run while the process exits.
Record& TheRecord() {
  static auto* record = new Record;
  return *record;
}

// A server already noted, compared by adb path and port, is not added twice.
void Note(StartedAdbServer server) {
  Record& record = TheRecord();
  std::lock_guard lock(record.mutex);
  if (std::find(record.servers.begin(), record.servers.end(), server) == record.servers.end()) {
    record.servers.push_back(std::move(server));
  }
}

bool IsAdbProgram(const std::string& program) {
  // Compared by file name only, so an adb in any folder counts, and so does "adb.exe".
  const std::string name = std::filesystem::path(program).filename().string();
  return name == kAdbTool || name == std::string(kAdbTool) + ".exe";
}

bool SameProgram(const std::string& a, const std::string& b) {
  // lexically_normal removes "." and repeated separators without touching the file system, so
  // links are not resolved.
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

std::optional<int> ParseAdbServerStart(std::string_view output) {
  const std::string text = NormaliseLineEnds(output);
  std::optional<int> port;
  for (const std::string_view line : SplitLines(text)) {
    // A later "not running" line replaces the port. A port is returned only when a success line
    // follows it, and one whose port cannot be read leaves none for that success line to confirm.
    if (line.starts_with(kNotRunning)) {
      port = PortOfStartLine(line);
    } else if (port && line.starts_with(kStartedMarker)) {
      return port;
    }
  }
  return {};
}

AdbServerStartWatch::AdbServerStartWatch(const Command& command)
    : adb_(IsAdbProgram(command.program) ? command.program : std::string()), done_(adb_.empty()) {}

void AdbServerStartWatch::Look(std::string_view output) {
  if (done_) return;
  // Only the first kLookBytes are read. Once the output reaches that length without a start, the
  // watch gives up for good.
  if (const auto port = ParseAdbServerStart(output.substr(0, AdbServerStartWatch::kLookBytes))) {
    Note({adb_, *port});
    done_ = true;
  } else if (output.size() >= AdbServerStartWatch::kLookBytes) {
    done_ = true;
  }
}

std::vector<StartedAdbServer> AdbServersStartedHere() {
  Record& record = TheRecord();
  std::lock_guard lock(record.mutex);
  return record.servers;
}

void ShareAdbServersStartedHere(AdbServerSharing sharing) {
  Record& record = TheRecord();
  std::lock_guard lock(record.mutex);
  record.sharing = std::move(sharing);
}

std::vector<StartedAdbServer> ParseHandedOverAdbServers(std::string_view text) {
  std::vector<StartedAdbServer> servers;
  const std::string lines = NormaliseLineEnds(text);
  for (const std::string_view line : SplitLines(lines)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::optional<int> port = PortNumber(line.substr(0, tab));
    const std::string adb(line.substr(tab + 1));
    // Lines without a tab, with an unreadable port, or with a path that is not absolute or not
    // named adb are skipped. The format is "PORT<TAB>PATH", as written by
    // EndAdbServersStartedHere.
    if (!port || adb.empty() || adb.front() != '/' || !IsAdbProgram(adb)) continue;
    StartedAdbServer server{adb, *port};
    if (std::find(servers.begin(), servers.end(), server) == servers.end()) servers.push_back(server);
  }
  return servers;
}

int EndAdbServersStartedHere(CommandRunner& runner, const std::string& tool_dir,
                             std::chrono::milliseconds deadline) {
  std::vector<StartedAdbServer> noted;
  AdbServerSharing sharing;
  {
    Record& record = TheRecord();
    std::lock_guard lock(record.mutex);
    // The swap empties the record, so a later call ends only servers noted after this one.
    noted.swap(record.servers);
    sharing = record.sharing;
  }
  const std::string our_adb = ToolProgram(tool_dir, kAdbTool);
  std::vector<StartedAdbServer> servers;
  for (const StartedAdbServer& server : noted) {
    // Only servers started by this tool_dir's adb are kept; servers read from the hand-over file
    // below are added without this check.
    if (SameProgram(server.adb, our_adb)) servers.push_back(server);
  }
  const bool shared = !sharing.hand_over_file.empty() && sharing.others_running;
  // Both the file name and the callback must be set. While other copies run, no server is ended
  // here and 0 is returned.
  if (shared && sharing.others_running()) {
    // Another copy may be using them: the last copy to close ends them.
    std::string lines;
    for (const StartedAdbServer& server : servers)
      lines += std::to_string(server.port) + "\t" + server.adb + "\n";
    if (!lines.empty()) AppendFileBytes(sharing.hand_over_file, lines);
    return 0;
  }
  if (shared) {
    std::string handed;
    // If the file cannot be read it stays in place, and only this copy's servers are ended.
    if (ReadFileBytes(sharing.hand_over_file, &handed)) {
      for (const StartedAdbServer& server : ParseHandedOverAdbServers(handed)) {
        if (std::find(servers.begin(), servers.end(), server) == servers.end()) servers.push_back(server);
      }
      RemoveFile(sharing.hand_over_file);
    }
  }
  int asked = 0;
  for (const StartedAdbServer& server : servers) {
    RunControl control;
    control.deadline = deadline;
    control.during_close = true;
    // The trailing separator matches the tool_dir form that ToolProgram expects. The count covers
    // each request made, whatever each run returns.
    const std::string adb_dir = std::filesystem::path(server.adb).parent_path().string() + "/";
    runner.Run(AdbKillServer(adb_dir, server.port), control);
    ++asked;
  }
  return asked;
}

// Clears the noted servers and the sharing alike.
void ForgetAdbServersStartedForTesting() {
  Record& record = TheRecord();
  std::lock_guard lock(record.mutex);
  record.servers.clear();
  record.sharing = {};
}

}  // namespace bw::core
