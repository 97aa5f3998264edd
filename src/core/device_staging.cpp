/*
 * Makes unique names for staged device files and confines paths to the device's temporary folder.
 * UniqueDeviceFileName adds 16 hex digits between a prefix and an extension. IsPlainDeviceFileName
 * accepts only short names made of plain characters. DeviceTempPath joins a name to kDeviceTempDir
 * only when it passes that check.
 */
#include "core/device_staging.h"

#include <atomic>
#include <cstdint>
#include <random>

#include "core/adb_commands.h"

namespace bw::core {

namespace {

constexpr size_t kMaxNameLength = 96;

bool IsPlainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

uint64_t RandomPart() {
  // The counter keeps names of one program apart even should the random source repeat itself.
  static std::atomic<uint64_t> counter{0};
  std::random_device source;
  // Two draws make the 64 bits: the first is shifted into the high half before the second is mixed
  // in.
  const uint64_t random = (static_cast<uint64_t>(source()) << 32) ^ source();
  return random ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
}

}  // namespace

std::string UniqueDeviceFileName(std::string_view prefix, std::string_view extension) {
  static constexpr char kHex[] = "0123456789abcdef";
  uint64_t value = RandomPart();
  std::string digits(16, '0');
  // Fills from the last digit with the lowest four bits first, so the digits read most significant
  // first. Leading zeros are kept, so there are always 16 digits.
  for (int i = 15; i >= 0; --i) {
    digits[static_cast<size_t>(i)] = kHex[value & 0xF];
    value >>= 4;
  }
  return std::string(prefix) + digits + std::string(extension);
}

bool IsPlainDeviceFileName(std::string_view name) {
  // A leading '-' could read as a tool option. A leading '.' rules out "." and "..".
  if (name.empty() || name.size() > kMaxNameLength || name.front() == '-' || name.front() == '.')
    return false;
  for (char c : name) {
    if (!IsPlainChar(c)) return false;
  }
  return true;
}

std::string DeviceTempPath(std::string_view name) {
  // A refused name gives "", never a path.
  if (!IsPlainDeviceFileName(name)) return {};
  return std::string(kDeviceTempDir) + std::string(name);
}

}  // namespace bw::core
