// Names for the files a run stages in the device's temporary folder. Two runs on one device (two windows, the
// app page and the store, a screenshot beside an auto capture) must never share such a file, so every run
// takes a name of its own and removes only that file.
#pragma once

#include <string>
#include <string_view>

namespace bw::core {

// prefix + 16 random hexadecimal digits + extension, e.g. "bw-install-3f09a1c2d4e5b6a7.apk". Distinct on
// every call within the program and, by its random part, between programs. prefix and extension must be
// plain (see IsPlainDeviceFileName).
std::string UniqueDeviceFileName(std::string_view prefix, std::string_view extension);

// True for a name the device's shell reads as one plain word naming a file in the folder itself: 1 to 96
// characters of [A-Za-z0-9._-], not starting with '-' or '.'.
bool IsPlainDeviceFileName(std::string_view name);

// kDeviceTempDir + name for a plain name; "" for any other name, so no call can reach another path.
std::string DeviceTempPath(std::string_view name);

}  // namespace bw::core
