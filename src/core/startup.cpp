/*
 * Carries out the start-up steps that need no window. It resolves the layout and stores the run
 * and tool directories in the globals. It makes sure the settings file exists before reading its
 * lines. When adb is not already in the tool folder, it fills the folder from the system's tools.
 */
#include "core/startup.h"

#include <cstdlib>

#include "core/files.h"
#include "core/settings.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace bw::core {

void InitGlobals(Globals& globals) {
  globals.CodePage = 936;
  globals.WindowsVersion = platform::WindowsVersion();
}

std::string ResolveRunDir() { return ResolveRunLayout().run_dir; }

RunLayout ResolveRunLayout() { return DecideRunLayout(ReadRunModeFacts()); }

int LinkSystemTools(std::string_view tool_dir) {
  CreateDirectoryTree(tool_dir);
  int linked = 0;
  for (const char* name : kToolNames) {
    // tool_dir is joined without a separator, so it must end in one, as ToolDir's "/ADB/" does.
    const std::string link = std::string(tool_dir) + platform::ExecutableName(name);
    // An existing entry is kept, so a tool already in the folder is not replaced by the system's.
    if (FileExists(link)) continue;
    std::string found = platform::FindOnPath(name);
    if (found.empty() && std::string_view(name) == "7z") {
      // Debian's 7zip package installs 7zz; p7zip installs 7za. Both take 7z's command line.
      found = platform::FindOnPath("7zz");
      if (found.empty()) found = platform::FindOnPath("7za");
    }
    if (found.empty()) continue;
    RemoveFile(link);  // a dangling link left by an uninstalled tool
    if (platform::LinkOrCopy(found, link)) ++linked;
  }
  return linked;
}

ToolkitState EnsureToolkit(std::string_view tool_dir) {
  const std::string adb = std::string(tool_dir) + platform::ExecutableName("adb");
  // Only adb decides the state; LinkSystemTools still links every other missing tool it finds.
  if (FileExists(adb)) return ToolkitState::kPresent;
  LinkSystemTools(tool_dir);
  return FileExists(adb) ? ToolkitState::kLinkedFromSystem : ToolkitState::kMissing;
}

ToolkitState StartUp(Globals& globals, std::string run_dir, std::vector<std::string> args) {
  globals.RunDir = std::move(run_dir);
  globals.ToolDir = globals.RunDir + "/ADB/";
  // Must come before ReadOptionLines, which would otherwise find no file on the first start and
  // return no lines.
  EnsureOptionFile(globals.RunDir);
  globals.StartupOptionLines = ReadOptionLines(globals.RunDir);
  globals.CommandLineArgs = std::move(args);
  return EnsureToolkit(globals.ToolDir);
}

ToolkitState StartUp(Globals& globals, const RunLayout& layout, std::vector<std::string> args) {
  globals.Mode = layout.mode;
  CreateDirectoryTree(layout.run_dir);
  return StartUp(globals, layout.run_dir, std::move(args));
}

}  // namespace bw::core
