// Text colours that stay readable on whatever ground a theme gives: the contrast measure of the web's
// accessibility guidelines, and a colour moved towards the ground's own text colour until it reads.
#pragma once

#include <QColor>

namespace bw::shell {

// The lowest contrast at which body text reads comfortably.
inline constexpr double kReadableContrast = 4.5;

// (lighter + 0.05) / (darker + 0.05) of the colours' relative luminances: 1 to 21. Alpha is ignored.
double ContrastRatio(const QColor& a, const QColor& b);

// wanted as it is when it reaches kReadableContrast on ground; else mixed towards text (the colour the
// ground's ordinary text has) just far enough to reach it, so a red stays a red, only lighter or darker.
QColor ReadableColour(const QColor& wanted, const QColor& text, const QColor& ground);

}  // namespace bw::shell
