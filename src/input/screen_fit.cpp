/*
 * Turns the resolution label into numbers, places the screenshot preview and its control panel for
 * the device's aspect ratio, and maps preview points and swipe labels to device coordinates.
 * FitPreview starts from a default PreviewLayout each time, and hands a landscape layout to
 * KeepPanelInView when the shift to the left would push the panel past kPanelMinLeft.
 */
#include "input/screen_fit.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"

namespace bw::input {
namespace {

int LeadingNumber(std::string_view text) {
  // Negative values and values above a million read 0, which FitPreview treats as an unknown side.
  const long value = core::LeadingInteger(text);
  // No screen has such a side; a garbled label reads as unknown.
  return value < 0 || value > 1'000'000 ? 0 : static_cast<int>(value);
}

// The panel keeps its gap to the preview; the preview ends where the initial one does.
void KeepPanelInView(double aspect, PreviewLayout* layout) {
  const PreviewLayout start;
  const int gap = start.left - start.panel_left;
  layout->panel_left = kPanelMinLeft;
  layout->left = kPanelMinLeft + gap;
  // The right edge stays at the initial 385 + 256 = 641.
  layout->width = start.left + start.width - layout->left;
  // Adding back the 5 pixels taken off the width recovers the aspect-ratio height; e.g. 3200x1000
  // gives panel 8, left 228, width 413, height trunc(418 / 3.2) = 130, top 25 + 63 = 88.
  layout->height = std::min(start.height, static_cast<int>(std::trunc((layout->width + 5) / aspect)));
  layout->top = start.top + (start.height - layout->height) / 2;
}

}  // namespace

Resolution ParseResolution(std::string_view label) {
  const size_t first = label.find('x');
  const size_t last = label.rfind('x');
  // A label without "x" gives its leading number as the width and height 0, which FitPreview keeps
  // as unknown.
  if (first == std::string_view::npos) return {LeadingNumber(label), 0};
  return {LeadingNumber(label.substr(0, first)), LeadingNumber(label.substr(last + 1))};
}

PreviewLayout FitPreview(Resolution device, const PreviewLayout& current) {
  const double w = device.width;
  const double h = device.height;
  if (device.width == device.height || device.width <= 0 || device.height <= 0) return current;
  PreviewLayout fitted;  // the initial place: a former fit must not leave the preview low or shifted
  if (device.height < device.width) {
    // The 1e-7 margin keeps an exact 2:1 screen such as 2000x1000 at height 256; only wider
    // screens get 200.
    const int k = (w / h - 2.0 > 1e-7) ? 200 : 256;
    fitted.height = k;
    fitted.width = static_cast<int>(std::trunc(w * k / h - 5));
    if (k == 200) fitted.top = 55;
    fitted.left = 385 - (fitted.width - k);
    // E.g. 1920x1080: width trunc(455.1 - 5) = 450, so the panel would sit at 165 - 194 = -29 and
    // KeepPanelInView takes over.
    fitted.panel_left = 165 - (fitted.width - k);
    if (fitted.panel_left < kPanelMinLeft) KeepPanelInView(w / h, &fitted);
  } else {
    fitted.height = 256;
    // Portrait keeps left 385 and panel 165; e.g. 1080x2400 gives width trunc(115.2 - 5) = 110.
    fitted.width = static_cast<int>(std::trunc(w * 256 / h - 5));
  }
  return fitted;
}

DevicePoint ToDevicePoint(int x, int y, int preview_width, int preview_height, Resolution device) {
  // Guards the division; an unknown device resolution multiplies to 0,0 by itself.
  if (preview_width <= 0 || preview_height <= 0) return {};
  // long long keeps x × W from overflowing before the division truncates.
  return {static_cast<int>(static_cast<long long>(x) * device.width / preview_width),
          static_cast<int>(static_cast<long long>(y) * device.height / preview_height)};
}

std::string PointText(DevicePoint point) { return std::to_string(point.x) + "," + std::to_string(point.y); }

PointWords SplitPointText(std::string_view text) {
  const size_t first = text.find(',');
  const size_t last = text.rfind(',');
  // Without a comma both coordinates take the whole text.
  if (first == std::string_view::npos) return {std::string(text), std::string(text)};
  return {std::string(text.substr(0, first)), std::string(text.substr(last + 1))};
}

}  // namespace bw::input
