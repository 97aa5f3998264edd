// The rules of the quick-install window that need no window: the ".apk.1" renaming and the items of its
// device combo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::apps {

// The ".apk" path for a file whose name ends in ".apk.1" (the trailing ".1" dropped); "" for any other path.
// Only the file name's ending counts: a ".1" in a folder name never cuts the path.
std::string ApkPathForOneFile(std::string_view path);

enum class ApkRename {
  kDone,           // the file now lives at the .apk path (the .apk.1 file is gone)
  kTargetDiffers,  // a different file already has the .apk name; nothing was changed
  kFailed,         // copying or removing failed; the .apk.1 file is still there
};
// Moves from (an .apk.1 file) to to. A file already at to with the same bytes counts as done; a different
// one is replaced only when replace_different is true.
ApkRename RenameToApk(const std::string& from, const std::string& to, bool replace_different);

// One entry of the device combo: the text shown (the serial alone for a device that is ready, otherwise
// "serial<TAB>state" as adb lists it) and the serial the installation goes to.
struct DeviceItem {
  std::string text;
  std::string serial;
  std::string state;
  bool operator==(const DeviceItem&) const = default;
};
// The items of an "adb devices" output, in its order.
std::vector<DeviceItem> DeviceItems(std::string_view adb_devices_output);

}  // namespace bw::apps
