/*
 * Handles *.apk.1 files: maps one to the APK name it stands for, moves it there by copying and
 * then deleting the original, and turns an adb devices listing into list items.
 */
#include "apps/quick_install.h"

#include <filesystem>
#include <system_error>

#include "core/files.h"
#include "core/tool_output.h"

namespace bw::apps {

namespace {

constexpr std::string_view kOneEnding = ".apk.1";

bool SameBytes(const std::string& a, const std::string& b) {
  std::string first;
  std::string second;
  return core::ReadFileBytes(a, &first) && core::ReadFileBytes(b, &second) && first == second;
}

}  // namespace

std::string ApkPathForOneFile(std::string_view path) {
  const std::string name = core::PathText(core::FsPath(path).filename());
  // The name must be longer than the ending, so a file named just .apk.1 gives empty; /d/x.apk.1
  // gives /d/x.apk by dropping the last two characters.
  if (name.size() <= kOneEnding.size() || name.substr(name.size() - kOneEnding.size()) != kOneEnding) {
    return {};
  }
  return std::string(path.substr(0, path.size() - 2));
}

ApkRename RenameToApk(const std::string& from, const std::string& to, bool replace_different) {
  std::error_code code;
  // A target holding the same bytes is overwritten without asking; one that differs is replaced
  // only when replace_different is set.
  if (std::filesystem::exists(core::FsPath(to), code) && !SameBytes(from, to)) {
    if (!replace_different) return ApkRename::kTargetDiffers;
  }
  std::filesystem::copy_file(core::FsPath(from), core::FsPath(to),
                             std::filesystem::copy_options::overwrite_existing, code);
  if (code) return ApkRename::kFailed;
  // When the copy worked but the source cannot be removed, the result is still kFailed and the
  // copy stays in place.
  return core::RemoveFile(from) ? ApkRename::kDone : ApkRename::kFailed;
}

std::vector<DeviceItem> DeviceItems(std::string_view adb_devices_output) {
  std::vector<DeviceItem> items;
  for (const core::ListedDevice& device : core::ParseAdbDevices(adb_devices_output)) {
    DeviceItem item{device.serial, device.serial, device.state};
    // A device in the expected state shows its serial alone; any other state is appended after a
    // tab.
    if (device.state != core::kDeviceState) item.text += "\t" + device.state;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace bw::apps
