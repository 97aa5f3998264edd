// A tool folder whose aria2c and 7z are links to the real programs, for tests where the tools are the point.
#pragma once

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"

namespace bw::toolkit::testing {

inline std::string RealSevenZip() {
  for (const char* path : {"/usr/bin/7zz", "/usr/bin/7z"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

class RealToolFolder {
 public:
  // seven_zip: which 7-Zip stands as "7z" (Debian's 7zz by default).
  explicit RealToolFolder(const std::string& seven_zip = RealSevenZip()) {
    std::error_code error;
    std::filesystem::create_directories(dir_.File("ADB"), error);
    if (std::filesystem::exists("/usr/bin/aria2c")) {
      std::filesystem::create_symlink("/usr/bin/aria2c", dir_.File("ADB/aria2c"), error);
    }
    if (!seven_zip.empty()) std::filesystem::create_symlink(seven_zip, dir_.File("ADB/7z"), error);
  }
  bool HasAria2() const { return std::filesystem::exists(dir_.File("ADB/aria2c")); }
  bool HasSevenZip() const { return std::filesystem::exists(dir_.File("ADB/7z")); }
  std::string ToolDir() const { return dir_.File("ADB/"); }
  // A scratch folder beside the tool folder.
  std::string Scratch(const std::string& name) const {
    std::filesystem::create_directories(dir_.File(name));
    return dir_.File(name);
  }

 private:
  bw::testing::TempDir dir_;
};

}  // namespace bw::toolkit::testing
