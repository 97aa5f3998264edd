// The device the user is working with: serial, adb state and mode held as one value, so no reader ever sees
// one device's serial with another's state. Set in one place (the device list); read from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace bw::core {

struct DeviceChoice {
  std::string serial;     // bare serial, never with a tab or state; empty = no device
  std::string state;      // adb's state word ("device", "unauthorized", "offline", …) or "fastboot"
  bool fastboot = false;  // listed by fastboot rather than adb

  bool empty() const { return serial.empty(); }
  // adb can talk to it now: a device in the "device" state.
  bool ready() const { return !serial.empty() && !fastboot && state == "device"; }
  bool operator==(const DeviceChoice&) const = default;
};

class CurrentDevice {
 public:
  DeviceChoice Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  std::string Serial() const { return Get().serial; }

  // Replaces the value; listeners hear of it only when it changed. Listeners run on the setting thread.
  void Set(DeviceChoice value) {
    std::function<void()> listener;
    {
      std::lock_guard lock(mutex_);
      if (value == value_) return;
      value_ = std::move(value);
      listener = listener_;
    }
    if (listener) listener();
  }
  void Clear() { Set({}); }

  // One listener (the Qt side's change signal); set before other threads use the value.
  void SetListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
  }

 private:
  mutable std::mutex mutex_;
  DeviceChoice value_;
  std::function<void()> listener_;
};

}  // namespace bw::core
