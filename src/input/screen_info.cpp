/*
 * Reads the screen values out of `wm size` and `wm density` answers and derives the density
 * slider's range from the current density. For the size and the current density an override line
 * wins over the physical one, while the default density is always the physical one.
 */
#include "input/screen_info.h"

#include <algorithm>

#include "core/text.h"
#include "core/tool_output.h"

namespace bw::input {
namespace {

// The value on the last line that starts with label ("Physical size:"), trimmed; empty when none.
std::string ValueOf(const std::string& text, std::string_view label) {
  std::string value;
  for (const std::string& line : core::SplitText(text, "\n")) {
    const std::string_view trimmed = core::Trim(line);
    // rfind at position 0 is a starts-with test on the trimmed line.
    if (trimmed.rfind(label, 0) == 0) value = core::Trim(trimmed.substr(label.size()));
  }
  return value;
}

}  // namespace

ScreenInfo ParseScreenInfo(std::string_view wm_size_output, std::string_view wm_density_output) {
  // Normalising first lets CRLF answers split on "\n" without leaving a "\r" in the values.
  const std::string size = core::NormaliseLineEnds(wm_size_output);
  const std::string density = core::NormaliseLineEnds(wm_density_output);
  ScreenInfo info;
  info.resolution = ValueOf(size, "Override size:");
  if (info.resolution.empty()) info.resolution = ValueOf(size, "Physical size:");
  info.default_dpi = ValueOf(density, "Physical density:");
  info.current_dpi = ValueOf(density, "Override density:");
  // With no override the device runs at its physical density.
  if (info.current_dpi.empty()) info.current_dpi = info.default_dpi;
  return info;
}

SliderRange DensitySliderRange(std::string_view current_dpi) {
  // Clamping keeps d + 150 inside int; e.g. "440" gives 290 … 590 at 440, and "160" gives 50 … 310
  // at 160.
  const int d = static_cast<int>(std::clamp(core::LeadingInteger(current_dpi), 0L, 100'000L));
  SliderRange range;
  range.maximum = d + 150;
  range.position = std::max(d, 50);
  range.minimum = d > 200 ? d - 150 : 50;
  return range;
}

}  // namespace bw::input
