/*
 * Converts sRGB channels to relative luminance to measure contrast, then tries twenty even mixes
 * of the wanted colour towards the text colour. The first mix that reaches kReadableContrast on
 * the ground is used.
 */
#include "shell/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace bw::shell {
namespace {

double Channel(double value) {
  // Undoes sRGB gamma: small values lie on a straight segment, others on the 2.4 curve, so 0.5
  // becomes about 0.214.
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  // The weights sum to 1: white gives 1 and black gives 0.
  return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
  // A share of 0 keeps from and 1 gives to; the result is opaque whatever the inputs' alpha.
  auto blend = [share](float a, float b) { return a + (b - a) * static_cast<float>(share); };
  return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                          blend(from.blueF(), to.blueF()));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour(const QColor& wanted, const QColor& text, const QColor& ground) {
  constexpr int kSteps = 20;
  for (int step = 0; step < kSteps; ++step) {
    // Shares run 0, 0.05 … 0.95, so step 0 tries wanted unchanged; if even 95% falls short, text
    // itself is returned.
    const QColor tried = Mix(wanted, text, static_cast<double>(step) / kSteps);
    if (ContrastRatio(tried, ground) >= kReadableContrast) return tried;
  }
  return text;
}

}  // namespace bw::shell
