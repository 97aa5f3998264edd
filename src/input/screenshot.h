// Taking a screenshot: one `adb exec-out screencap -p` run straight into memory (the two-run road, screencap
// on the device then pull, when that gives no picture), the PNG cut out of what adb printed, and the file
// written atomically so a reader never sees half a picture. Also the time-stamped names saved pictures get.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::input {

// The whole PNG inside a capture's output: from the PNG signature to the end of the IEND chunk, every chunk's
// length and CRC checked. adb's stderr lines around it (daemon start, warnings) are dropped. nullopt when
// there is no complete PNG (adb's error text, a cut-off transfer, bytes mangled by a line-end conversion).
std::optional<std::string> PngFromCapture(std::string_view output);

// The folder the pictures go to: run_dir + "/Data/Screenshot/".
std::string ScreenshotDir(const std::string& run_dir);
// The notice's text after a screenshot was kept: the program folder's name when portable, the real folder
// when installed (the user's data folder, which the user could not guess).
std::string ScreenshotSavedText(const std::string& run_dir, bool installed);
// The file the newest capture is written to: ScreenshotDir + "screen.png".
std::string ScreenshotPath(const std::string& run_dir);

// "screen" + "yyyy年MM月dd日 " + "HH时mm分ss秒" (24-hour clock) or "hh时mm分ss秒" (12-hour, 01–12) + ".png".
std::string ScreenshotFileName(const std::tm& local_time, bool clock_24_hour);

enum class CaptureRoad { kExecOut, kPull };

struct CaptureResult {
  bool ok = false;
  CaptureRoad road = CaptureRoad::kExecOut;
  std::string path;   // the written file, when ok
  std::string error;  // why no picture was taken, when not ok: adb's own text, else in Chinese
};

// Captures the device's screen into ScreenshotPath(run_dir) (folder created when missing). Tries exec-out
// first; when that gives no PNG but the device answered (not cancelled, not adb's "device not found",
// "offline" or "unauthorized"), falls back to screencap + pull into a temporary file.
// The previous screen.png is replaced only by a complete new picture. An empty serial runs nothing.
CaptureResult CaptureScreen(core::CommandRunner& runner, const std::string& tool_dir,
                            const std::string& serial, const std::string& run_dir,
                            const core::RunControl& control = {});

}  // namespace bw::input
