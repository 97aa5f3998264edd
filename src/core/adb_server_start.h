// Which adb servers this program started. An adb call that finds no server starts one that outlives the
// call ("* daemon not running; starting now at tcp:5037", then "* daemon started successfully"); it is not
// our child, so the close sequence would never end it. Every run of an adb program looks at the start of
// its output for those two lines and notes the server here, process-wide, so the close can end exactly the
// servers it started and leave alone every adb another program started.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/command_runner.h"

namespace bw::core {

// The port of the server a call started, when its output (any line ends) reports a successful start in
// either of adb's wordings; nothing for a failed start, no start, or a port outside 1..65535.
std::optional<int> ParseAdbServerStart(std::string_view output);

struct StartedAdbServer {
  std::string adb;  // the adb program whose call started it
  int port = 0;
  bool operator==(const StartedAdbServer&) const = default;
};

// Watches one run's output for a server start and notes it. Runs of programs not named adb are ignored.
class AdbServerStartWatch {
 public:
  // adb reports the start before anything else: only this much of the output is looked at.
  static constexpr std::size_t kLookBytes = 4096;

  explicit AdbServerStartWatch(const Command& command);
  // output: everything the run printed so far (or at least its first kLookBytes).
  void Look(std::string_view output);

 private:
  std::string adb_;
  bool done_ = false;
};

// Every server noted so far, each once, in the order they were started.
std::vector<StartedAdbServer> AdbServersStartedHere();

// Copies of the program that run side by side use the same servers. With sharing set, a copy that closes
// while others_running() says another copy runs hands its noted servers over (appends them to
// hand_over_file) instead of ending them; the copy that closes last ends its own and every handed-over one.
struct AdbServerSharing {
  std::string hand_over_file;
  std::function<bool()> others_running;
};
void ShareAdbServersStartedHere(AdbServerSharing sharing);

// The servers a hand-over file names, one "PORT<TAB>ADB-PROGRAM" line each; lines that are not a port in
// 1..65535 and an absolute path of a program named adb are left out.
std::vector<StartedAdbServer> ParseHandedOverAdbServers(std::string_view text);

// The close step: asks each noted server started by tool_dir's adb to end ("adb -P PORT kill-server"),
// each call cut short after deadline, and forgets every note (see AdbServerSharing for other copies). Runs
// even after ShutdownAllRuns (it is part of the close). Servers started by another adb, or not by us at all,
// are never contacted. Returns how many were asked.
int EndAdbServersStartedHere(CommandRunner& runner, const std::string& tool_dir,
                             std::chrono::milliseconds deadline);

// Forgets every note, for test programs that run many cases in one process.
void ForgetAdbServersStartedForTesting();

}  // namespace bw::core
