// Values that travel through `adb shell` end up in a second shell, the device's: adb joins its arguments with
// spaces and hands the line to that shell. Everything from outside goes through QuoteForDeviceShell.
#pragma once

#include <string>
#include <string_view>

namespace bw::core {

// One word for the device's POSIX shell: bare when it holds only [A-Za-z0-9_@%+=:,./-] (and is not empty),
// otherwise in single quotes with each embedded single quote written as '\''. The result is always exactly
// one word to the device's shell, whatever bytes the value holds (UTF-8 passes unchanged).
std::string QuoteForDeviceShell(std::string_view value);

// Android's package-name grammar: at least two dot-separated segments, each [A-Za-z][A-Za-z0-9_]*; and the
// framework's package "android".
// For names that come from outside (an APK, a server, a text box) before they reach a tool.
bool IsAndroidPackageName(std::string_view name);

}  // namespace bw::core
