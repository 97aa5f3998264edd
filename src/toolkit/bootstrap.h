// The tool-package bootstrap: the manifest toolkit.json lists one 7-Zip package per kind of system; the one
// that fits is downloaded into RunDir and unpacked into the tool folder without overwriting what is there.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "toolkit/download.h"

namespace bw::toolkit {

// The manifest entry for a kind of system and the notice naming it.
struct ToolkitChoice {
  int index = 0;
  std::string notice;
  bool operator==(const ToolkitChoice&) const = default;
};

// The Windows table: 64-bit and generation > 7 (10/11) → 0; 64-bit, older → 2; 32-bit 10/11 → 1; 32-bit,
// older → 3.
ToolkitChoice ClassifyWindows(bool is_64_bit, int windows_generation);

// Linux x86-64 packages are entry 4 of the manifest.
inline constexpr int kLinuxX8664Entry = 4;
ToolkitChoice LinuxChoice();

// The choice for the system this program runs on, or index -1 when the manifest has no entry for it.
ToolkitChoice ChoiceForThisSystem();

// Manifest "Toolkit[index].url", ".name" and ".sha256".
struct ToolkitSource {
  std::string url;     // as in the manifest (also the manual-download link)
  std::string name;    // the archive's base name: the file must be RunDir/name.7z
  std::string sha256;  // the package's SHA-256 in hex; the package is unpacked only when it matches
};
ToolkitSource ReadToolkitSource(std::string_view manifest_body, int index);

// Debian packages that provide the tools when no package is offered.
inline constexpr const char* kDebianToolPackages = "adb fastboot aapt aria2 7zip";

enum class ToolkitEnd {
  kInstalled,       // adb is in the tool folder now; the archive was deleted
  kNoAddress,       // no usable download address ("获取下载地址失败…")
  kDownloadFailed,  // RunDir/name.7z is not there after aria2c ("文件下载失败…": open the manual link)
  kNoDigest,        // the manifest names no SHA-256 for the package: nothing was downloaded
  kDigestMismatch,  // the download is not the package the manifest describes: deleted, not unpacked
  kUnpackFailed,    // adb is still missing after unpacking (the program ends after the message)
  kCancelled,       // the user stopped it; nothing more is said
};

struct ToolkitInstall {
  ToolkitEnd end = ToolkitEnd::kNoAddress;
  std::string archive_path;  // RunDir/name.7z
  std::string manual_link;   // the manifest URL before resolution
  std::string message;       // the text for the user's box
};

// Steps 3 and 5–10 of the download: resolve a "123pan" link, download with aria2c into run_dir, check the
// file is run_dir/name.7z and matches source.sha256, unpack it into tool_dir with -aos (after the archive's
// entries are checked), and check that adb is there. adb_name is "adb" ("adb.exe" on Windows).
ToolkitInstall InstallToolkit(core::CommandRunner& runner, const std::string& run_dir,
                              const std::string& tool_dir, const ToolkitSource& source,
                              const std::function<std::string(std::string_view)>& resolve_share_link,
                              const core::RunControl& control, const DownloadProgressCallback& progress,
                              const std::string& adb_name = "adb");

}  // namespace bw::toolkit
