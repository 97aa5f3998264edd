#include "input/screenshot.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/adb_commands.h"
#include "core/device_staging.h"
#include "core/files.h"
#include "core/text.h"
#include "core/user_interaction.h"
#include "input/input_commands.h"

namespace bw::input {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// The device file goes also after a cut-short capture, without waiting long on a device that went away.
constexpr std::chrono::seconds kRemoveLimit{10};

uint32_t BigEndian32(std::string_view bytes, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// CRC-32 as PNG uses it (ISO 3309, reflected polynomial 0xEDB88320), over a chunk's type and data.
uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string Pad2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

bool Cut(const core::RunControl& control) {
  return (control.cancel && control.cancel->cancelled()) || core::RunsShutDown();
}

// Why a run gave no picture, in the program's language: adb's own words when it printed any.
std::string EndText(const core::CommandResult& result) {
  switch (result.end) {
    case core::RunEnd::kCouldNotStart:
      return "无法启动 adb";
    case core::RunEnd::kCancelled:
      return "截图已取消";
    case core::RunEnd::kTimedOut:
      return "设备没有在时限内应答";
    case core::RunEnd::kKilled:
    case core::RunEnd::kStopped:
      return "adb 在完成前被结束";
    case core::RunEnd::kExited:
      break;
  }
  std::string text(core::Trim(result.output));
  if (text.empty()) return "adb 没有输出（退出码 " + std::to_string(result.exit_status) + "）";
  return text.size() > 400 ? core::CutUtf8(text, 400) : text;
}

// adb's own answers when the device cannot be reached: a second road would fail the same way.
bool DeviceUnreachable(std::string_view output) {
  for (std::string_view sign : {"error: device ", "error: no devices", "device offline", "unauthorized"}) {
    if (output.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> PngFromCapture(std::string_view output) {
  const size_t start = output.find(kPngSignature);
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view png = output.substr(start);
  size_t at = kPngSignature.size();
  bool first = true;
  // Each chunk: 4-byte length, 4-byte type, data, 4-byte CRC; the picture ends with IEND.
  while (at + 12 <= png.size()) {
    const uint32_t length = BigEndian32(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    if (first && type != "IHDR") return std::nullopt;
    first = false;
    if (length > png.size() - at - 12) return std::nullopt;
    // A checksum catches bytes that were changed on the way (a line-end conversion, output mixed in).
    if (Crc32(png.substr(at + 4, 4 + length)) != BigEndian32(png, at + 8 + length)) return std::nullopt;
    at += 12 + length;
    if (type == "IEND") return std::string(png.substr(0, at));
  }
  return std::nullopt;
}

std::string ScreenshotDir(const std::string& run_dir) { return run_dir + "/Data/Screenshot/"; }
std::string ScreenshotSavedText(const std::string& run_dir, bool installed) {
  if (!installed) return "截图已保存至程序目录/Data/Screenshot下！";
  std::string dir = ScreenshotDir(run_dir);
  dir.pop_back();  // the trailing separator
  return "截图已保存至 " + dir + " 下！";
}
std::string ScreenshotPath(const std::string& run_dir) { return ScreenshotDir(run_dir) + "screen.png"; }

std::string ScreenshotFileName(const std::tm& t, bool clock_24_hour) {
  int hour = t.tm_hour;
  if (!clock_24_hour) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  return "screen" + std::to_string(t.tm_year + 1900) + "年" + Pad2(t.tm_mon + 1) + "月" + Pad2(t.tm_mday) +
         "日 " + Pad2(hour) + "时" + Pad2(t.tm_min) + "分" + Pad2(t.tm_sec) + "秒.png";
}

CaptureResult CaptureScreen(core::CommandRunner& runner, const std::string& tool_dir,
                            const std::string& serial, const std::string& run_dir,
                            const core::RunControl& control) {
  CaptureResult result;
  if (serial.empty()) {
    result.error = "没有选择设备";
    return result;
  }
  core::CreateDirectoryTree(ScreenshotDir(run_dir));
  result.path = ScreenshotPath(run_dir);

  const core::CommandResult direct = runner.Run(core::AdbExecOutScreencap(tool_dir, serial), control);
  if (direct.end == core::RunEnd::kExited) {
    if (std::optional<std::string> png = PngFromCapture(direct.output)) {
      result.ok = core::WriteFileAtomic(result.path, *png);
      if (!result.ok) result.error = "无法写入文件：" + result.path;
      return result;
    }
  }
  if (Cut(control) || direct.end != core::RunEnd::kExited || DeviceUnreachable(direct.output)) {
    result.error = EndText(direct);
    return result;
  }

  // Devices whose exec-out fails: the picture goes through a file on the device and a private file here.
  // Both files are this capture's own, so a capture beside another (a second window, the auto capture)
  // never reads or removes the other's picture.
  result.road = CaptureRoad::kPull;
  const std::string device_path =
      core::DeviceTempPath(core::UniqueDeviceFileName(kDeviceScreenPrefix, kDeviceScreenExtension));
  const core::CommandResult shot = runner.Run(core::AdbScreencap(tool_dir, serial, device_path), control);
  if (shot.end != core::RunEnd::kExited || DeviceUnreachable(shot.output)) {
    result.error = EndText(shot);
    return result;
  }
  const std::string pulled =
      ScreenshotDir(run_dir) + "." + core::UniqueDeviceFileName("screen-pull-", kDeviceScreenExtension);
  const core::CommandResult pull = runner.Run(core::AdbPull(tool_dir, serial, device_path, pulled), control);
  runner.Run(core::AdbRemoveFile(tool_dir, serial, device_path),
             core::RunControl{std::nullopt, kRemoveLimit});
  std::string bytes;
  const bool read = pull.end == core::RunEnd::kExited && core::ReadFileBytes(pulled, &bytes);
  core::RemoveFile(pulled);
  std::optional<std::string> png = read ? PngFromCapture(bytes) : std::nullopt;
  if (!png || png->size() != bytes.size()) {
    result.error = read ? "取回的文件不是完整的 PNG 图片" : EndText(pull);
    return result;
  }
  result.ok = core::WriteFileAtomic(result.path, *png);
  if (!result.ok) result.error = "无法写入文件：" + result.path;
  return result;
}

}  // namespace bw::input
