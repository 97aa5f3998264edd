/*
 * Sorts the command line into the flags ProgramArgs knows and everything else, and supplies the
 * texts printed for --version and --help.
 */
#include "app/program_args.h"

#include "core/tool_versions.h"

namespace bw::app {

// Flags may repeat and come in any order. An unknown option such as "--foo" goes to rest instead
// of failing, and after "--" even "--version" goes to rest.
ProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
  ProgramArgs parsed;
  bool options_end = false;
  for (const std::string& arg : args) {
    if (options_end) {
      parsed.rest.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--new-window") {
      parsed.new_window = true;
    } else {
      parsed.rest.push_back(arg);
    }
  }
  return parsed;
}

// The program version comes from core::kProgramVersion.
std::string VersionText() { return "Bridgewick " + std::string(core::kProgramVersion) + "\n"; }

// The adjacent literals join into one multi-line text that ends with a line break.
std::string HelpText() {
  return "用法：bridgewick [--new-window] [安装包]\n"
         "  （无参数）      打开主窗口；主窗口已打开时把它带到前台\n"
         "  安装包          用快速安装窗口安装该 APK（或 .apk.1）文件\n"
         "  --new-window    主窗口已打开时仍然另开一个主窗口\n"
         "  --version       显示版本后退出\n"
         "  --help          显示本帮助后退出\n"
         "命令行工具见 bridgewick-cli --help。\n";
}

}  // namespace bw::app
