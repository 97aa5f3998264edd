/*
 * Checks how the device resolution is read and how the preview box and its side panel are laid out
 * to match it. The tests also check how a click in the preview maps to a device point and how a
 * point is written and split for the swipe labels. FitPreview takes the device size and the
 * current layout. A square or unknown size keeps the current layout, and a portrait size brings
 * back the portrait one.
 */
#include "input/screen_fit.h"

#include <gtest/gtest.h>

namespace bw::input {
namespace {

TEST(ParseResolution, ReadsTheNumbersAroundTheFirstAndLastX) {
  struct Case {
    const char* label;
    Resolution value;
  };
  // The width comes before the first "x" and the height after the last one, so "1440x3200x" has no
  // height; missing numbers read as 0.
  const Case cases[] = {
      {"1080x2400", {1080, 2400}},
      {"1080x2400\r\n", {1080, 2400}},
      {" 720x1280\n", {720, 1280}},
      {"", {0, 0}},
      {"unknown", {0, 0}},
      {"1080", {1080, 0}},
      {"x", {0, 0}},
      {"1440x3200x", {1440, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ParseResolution(c.label), c.value);
  }
}

TEST(FitPreview, FollowsTheAspectRatioAndPushesThePanelLeftButNotOutOfView) {
  struct Case {
    Resolution device;
    PreviewLayout layout;
  };
  // left, top, width, height, panel left
  const Case cases[] = {
      {{1080, 2400}, {385, 25, 110, 256, 165}},
      {{720, 1280}, {385, 25, 139, 256, 165}},
      {{1200, 1000}, {339, 25, 302, 256, 119}},  // landscape with room for the panel
      {{1632, 1000}, {229, 25, 412, 256, 9}},    // the widest that leaves the panel where it is pushed
      // Pushed further, the panel would leave the group (2400x1080: to -74, its mode combo out of view).
      {{1650, 1000}, {228, 26, 413, 253, kPanelMinLeft}},
      {{2400, 1080}, {228, 59, 413, 188, kPanelMinLeft}},
      {{1920, 1080}, {228, 35, 413, 235, kPanelMinLeft}},
      {{2000, 1000}, {228, 48, 413, 209, kPanelMinLeft}},  // exactly 2:1 is not wide, but still too wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device.width) + "x" + std::to_string(c.device.height));
    EXPECT_EQ(FitPreview(c.device, PreviewLayout{}), c.layout);
  }
}

TEST(FitPreview, SquareOrUnknownKeepsTheCurrentLayoutAndPortraitUndoesAWideOne) {
  const PreviewLayout wide = FitPreview({2400, 1080}, {});
  EXPECT_EQ(FitPreview({0, 0}, wide), wide);
  EXPECT_EQ(FitPreview({1000, 1000}, wide), wide);
  EXPECT_EQ(FitPreview({1080, 2400}, wide), (PreviewLayout{385, 25, 110, 256, 165}));
}

TEST(ToDevicePoint, ScalesAndTruncates) {
  struct Case {
    int x, y, width, height;
    Resolution device;
    DevicePoint point;
  };
  // Each coordinate is scaled by device size over preview size and truncated. For example,
  // 50*1080/110 is 490.9, which gives 490, and 255*2400/256 is 2390.6, which gives 2390. A zero
  // preview size or a zero resolution gives the origin.
  const Case cases[] = {
      {50, 128, 110, 256, {1080, 2400}, {490, 1200}},
      {0, 0, 110, 256, {1080, 2400}, {0, 0}},
      {109, 255, 110, 256, {1080, 2400}, {1070, 2390}},
      {200, 100, 439, 200, {2400, 1080}, {1093, 540}},
      {50, 128, 110, 256, {0, 0}, {0, 0}},
      {50, 128, 0, 0, {1080, 2400}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(ToDevicePoint(c.x, c.y, c.width, c.height, c.device), c.point);
  }
}

TEST(PointText, RoundTripsThroughTheSwipeLabels) {
  EXPECT_EQ(PointText({490, 1200}), "490,1200");
  const PointWords words = SplitPointText("490,1200");
  EXPECT_EQ(words.x, "490");
  EXPECT_EQ(words.y, "1200");
  // With more than one comma, x comes from the text before the first comma and y from the text
  // after the last.
  const PointWords odd = SplitPointText("1,2,3");
  EXPECT_EQ(odd.x, "1");
  EXPECT_EQ(odd.y, "3");
}

}  // namespace
}  // namespace bw::input
