#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // The program's own start-up: the same run directory, settings file and tool folder.
  bw::core::Globals globals;
  bw::core::InitGlobals(globals);
  bw::core::StartUp(globals, bw::core::ResolveRunLayout(), {});

  bw::cli::CliContext context;
  context.runner = &bw::core::DefaultRunner();
  context.tool_dir = globals.ToolDir;
  context.run_dir = globals.RunDir;
  context.verify_device = bw::core::LoadOptions(globals.RunDir).verify_device;

  const bw::cli::CliResult result = bw::cli::RunCli(args, context);
  std::fwrite(result.out.data(), 1, result.out.size(), stdout);
  std::fwrite(result.err.data(), 1, result.err.size(), stderr);
  return result.status;
}
