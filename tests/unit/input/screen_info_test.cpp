/*
 * Checks ParseScreenInfo, which reads the outputs of wm size and wm density, and
 * DensitySliderRange, which places the density slider around the current value. Override lines win
 * for the resolution and the current density, while the default density always comes from the
 * physical line. Windows and older line ends and adb daemon chatter are tolerated, and output
 * without the expected lines gives empty strings.
 */
#include "input/screen_info.h"

#include <gtest/gtest.h>

namespace bw::input {
namespace {

TEST(ParseScreenInfo, PrefersOverridesAndKeepsThePhysicalDensityAsDefault) {
  struct Case {
    const char* name;
    const char* size;
    const char* density;
    ScreenInfo info;
  };
  const Case cases[] = {
      {"plain", "Physical size: 1080x2400\n", "Physical density: 440\n", {"1080x2400", "440", "440"}},
      {"overrides, Windows line ends",
       "Physical size: 1080x2400\r\nOverride size: 720x1600\r\n",
       "Physical density: 440\r\nOverride density: 320\r\n",
       {"720x1600", "320", "440"}},
      {"old shell, daemon chatter",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\nPhysical size: "
       "1440x3200\r\r\n",
       "Physical density: 560",
       {"1440x3200", "560", "560"}},
      {"no device", "error: device 'X1' not found\n", "error: device 'X1' not found\n", {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenInfo info = ParseScreenInfo(c.size, c.density);
    EXPECT_EQ(info.resolution, c.info.resolution);
    EXPECT_EQ(info.current_dpi, c.info.current_dpi);
    EXPECT_EQ(info.default_dpi, c.info.default_dpi);
  }
}

TEST(DensitySliderRange, CentresOnTheCurrentDensity) {
  struct Case {
    const char* dpi;
    int minimum, maximum, position;
  };
  // The range is the density plus or minus 150, with the lower end raised to 50. For example, 160
  // gives 10 raised to 50, and 310. An empty density acts as 0: -150 to 150 becomes 50 to 150, and
  // the position is raised to 50.
  const Case cases[] = {
      {"440", 290, 590, 440}, {"200", 50, 350, 200}, {"160", 50, 310, 160}, {"", 50, 150, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const SliderRange range = DensitySliderRange(c.dpi);
    EXPECT_EQ(range.minimum, c.minimum);
    EXPECT_EQ(range.maximum, c.maximum);
    EXPECT_EQ(range.position, c.position);
  }
}

}  // namespace
}  // namespace bw::input
