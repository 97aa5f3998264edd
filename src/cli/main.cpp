#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "core/startup.h"
#include "platform/termination.h"

int main(int argc, char** argv) {
  // Asked to end (kill, Ctrl-C from a script's parent): the tools this call started end with it and the
  // command ends with a failure; an adb or fastboot another program started is never touched. The adb server
  // a call had to start stays, as with adb itself, for the next call.
  bw::platform::OnTerminationRequest([] { bw::core::ShutdownAllRuns(); });

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // Help and the version are answered before start-up, which would make the run directory's folders.
  if (const std::optional<bw::cli::CliResult> answer = bw::cli::AnswerWithoutTools(args)) {
    std::fwrite(answer->out.data(), 1, answer->out.size(), stdout);
    std::fwrite(answer->err.data(), 1, answer->err.size(), stderr);
    return answer->status;
  }

  // The program's own start-up: the same run directory, settings file and tool folder.
  bw::core::Globals globals;
  bw::core::InitGlobals(globals);
  bw::core::StartUp(globals, bw::core::ResolveRunLayout(), {});

  bw::cli::CliContext context;
  context.runner = &bw::core::DefaultRunner();
  context.tool_dir = globals.ToolDir;
  context.run_dir = globals.RunDir;
  if (const char* serial = std::getenv("ANDROID_SERIAL")) context.android_serial = serial;
  const bw::core::LoadedOptions options = bw::core::LoadOptions(globals.RunDir);
  context.verify_device = options.verify_device;
  if (!options.recovery_note.empty())
    std::fprintf(stderr, "bridgewick-cli: %s\n", options.recovery_note.c_str());

  bw::cli::CliResult result = bw::cli::RunCli(args, context);
  // What a cut-short command found is not an answer (an empty device list would read as "no device").
  if (bw::core::RunsShutDown()) {
    result = {bw::cli::kExitFailed, {}, "bridgewick-cli: asked to end; the tools it started were ended\n"};
  }
  std::fwrite(result.out.data(), 1, result.out.size(), stdout);
  std::fwrite(result.err.data(), 1, result.err.size(), stderr);
  return result.status;
}
