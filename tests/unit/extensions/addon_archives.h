// Extension archives made with the real 7-Zip for the extension tests: a work folder laid out as a run
// directory (Data/Addon/Installed/<folder>/run.sh, Data/Addon/ICON/<folder>.ico), packed from its root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"

namespace bw::extensions::testing {

inline std::string RealSevenZipProgram() {
  for (const char* path : {"/usr/bin/7zz", "/usr/bin/7z"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// The smallest valid icon: one 1 × 1 32-bit image.
inline std::string TinyIco() {
  std::string ico("\0\0\x01\0\x01\0", 6);
  ico += std::string("\x01\x01\0\0\x01\0\x20\0", 8) + std::string("\x30\0\0\0", 4) +
         std::string("\x16\0\0\0", 4);
  std::string bmp("\x28\0\0\0\x01\0\0\0\x02\0\0\0\x01\0\x20\0", 16);
  bmp += std::string(24, '\0');
  bmp += std::string("\x00\x00\xff\xff", 4);  // one red pixel
  bmp += std::string(4, '\0');                // the AND mask row
  return ico + bmp;
}

class AddonArchives {
 public:
  bool ok() const { return !seven_zip_.empty(); }
  // An archive holding the extension folder with a run.sh (script text given) and its icon, plus extra
  // relative files (path → content) beside them.
  std::string Make(const std::string& name, const std::string& folder, const std::string& script,
                   const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    const std::string root = dir_.File("src-" + name);
    bw::testing::WriteTextFile(root + "/Data/Addon/Installed/" + folder + "/run.sh", script);
    bw::testing::WriteTextFile(root + "/Data/Addon/ICON/" + folder + ".ico", TinyIco());
    for (const auto& [path, content] : extra) bw::testing::WriteTextFile(root + "/" + path, content);
    return Pack(name, root, {"Data"});
  }
  // Packs the given entries of root (with "-spf" first when they are paths that climb out).
  std::string Pack(const std::string& name, const std::string& root, const std::vector<std::string>& entries,
                   bool full_paths = false) {
    const std::string archive = dir_.File(name);
    core::Command command{seven_zip_, {"a"}, root};
    if (full_paths) command.args.push_back("-spf");
    command.args.push_back(archive);
    command.args.insert(command.args.end(), entries.begin(), entries.end());
    core::ProcessCommandRunner runner;
    const core::CommandResult made = runner.Run(command);
    return made.exit_status == 0 ? archive : std::string();
  }
  std::string Folder(const std::string& name) const { return dir_.File(name); }

 private:
  bw::testing::TempDir dir_;
  std::string seven_zip_ = RealSevenZipProgram();
};

}  // namespace bw::extensions::testing
