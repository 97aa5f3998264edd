// The screenshot preview's arithmetic: reading the resolution label, fitting the preview to the device's
// aspect ratio (a wide preview grows to the left and pushes the control panel with it), and turning a point
// on the preview into a device point.
#pragma once

#include <string>
#include <string_view>

namespace bw::input {

struct Resolution {
  int width = 0;
  int height = 0;
  bool operator==(const Resolution&) const = default;
};

// W = the whole number at the start of the text before the first "x", H = the one after the last "x"
// (leading blanks skipped, anything after the digits ignored, so "1080x2400\n" reads). A part without
// digits reads 0.
Resolution ParseResolution(std::string_view label);

inline constexpr int kPanelMinLeft = 8;

struct PreviewLayout {
  int left = 385;
  int top = 25;
  int width = 256;
  int height = 256;
  int panel_left = 165;  // the control panel beside the preview
  bool operator==(const PreviewLayout&) const = default;
};

// The layout for a screen of the given size, starting from the initial one: landscape wider than 2:1
// gets height 200 at top 55, other landscape and portrait height 256; the width follows the aspect ratio
// (less 5 pixels), and in landscape the preview and the panel move left by what the width exceeds the
// height. Where that would push the panel left of kPanelMinLeft (out of its group, hiding its mode combo),
// the panel stays at kPanelMinLeft and the preview takes the room to its right, its height following the
// aspect ratio, centred on the 256-pixel band. A square or unknown size (W = H, e.g. 0x0) keeps `current`.
PreviewLayout FitPreview(Resolution device, const PreviewLayout& current);

struct DevicePoint {
  int x = 0;
  int y = 0;
  bool operator==(const DevicePoint&) const = default;
};

// The device point under (x, y) of a preview of the given size: truncate(x × W / width), likewise for y.
// A zero-sized preview or an unknown resolution gives 0,0.
DevicePoint ToDevicePoint(int x, int y, int preview_width, int preview_height, Resolution device);

// "X,Y" as the swipe labels and the read-out show it.
std::string PointText(DevicePoint point);

// A swipe label's point: the text before its first "," and after its last ",".
struct PointWords {
  std::string x;
  std::string y;
};
PointWords SplitPointText(std::string_view text);

}  // namespace bw::input
