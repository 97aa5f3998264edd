// The process-wide state. One Globals object is made by ProgramEntry and handed to the windows and threads
// that need it; members shared between threads are atomic or guarded. Member names are the product's names.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/current_device.h"
#include "core/run_mode.h"

namespace bw::core {

// A value read and written from several threads; the last writer wins, readers get a consistent copy.
template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  T Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void Set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct Globals {
  // Set at entry.
  int CodePage = 936;
  int WindowsVersion = 0;  // major × 256 + minor; 0 off Windows

  // Set by StartUp.
  RunMode Mode = RunMode::kPortable;  // read through IsInstalled, nowhere else
  std::string RunDir;                 // no trailing separator
  std::string ToolDir;                // RunDir + "/ADB/", with the trailing separator
  std::vector<std::string> StartupOptionLines;
  std::vector<std::string> CommandLineArgs;

  // Set by the main window's creation (settings).
  std::vector<std::string> OptionLines;
  std::string ThemeName;
  std::string DisableBlurValue;
  std::string AutoConnectValue;
  std::atomic<bool> VerifyDevice{true};  // Option.ini line 7: detect the device type from its screen
  Guarded<std::string> StoreBaseUrl;
  Guarded<std::string> ExtensionStoreBaseUrl;

  // The current device: one value (serial, state, mode), set by the device list alone.
  CurrentDevice Current;
  std::atomic<bool> DeviceRefreshBusy{false};
};

// Whether the program runs from an installed tree (data in the user's folders, updates from the package
// manager) rather than from a portable folder.
inline bool IsInstalled(const Globals& globals) { return globals.Mode == RunMode::kInstalled; }

// Fills the state that is known before anything else runs: the code page and the system version.
void InitGlobals(Globals& globals);

}  // namespace bw::core
