// The screen values the screen page shows, read from `wm size` and `wm density` answers, and the density
// slider's range around the current density.
#pragma once

#include <string>
#include <string_view>

namespace bw::input {

struct ScreenInfo {
  std::string resolution;   // "1080x2400": the override size when one is set, else the physical size
  std::string current_dpi;  // the override density when one is set, else the physical density
  std::string default_dpi;  // the physical density
};

// Reads the two answers (any line ends; adb's daemon chatter before them is ignored). A value missing from
// its answer stays empty.
ScreenInfo ParseScreenInfo(std::string_view wm_size_output, std::string_view wm_density_output);

struct SliderRange {
  int minimum = 50;
  int maximum = 200;
  int position = 50;
};

// With d = the current density: maximum d + 150, position d, minimum d − 150 when d > 200, else 50.
// An unreadable density reads as d = 0: range 50 … 150, position 50.
SliderRange DensitySliderRange(std::string_view current_dpi);

}  // namespace bw::input
