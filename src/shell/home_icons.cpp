/*
 * Paints the home tiles' glyphs as vector shapes in one colour on a transparent pixmap.
 * DrawHomeIcon sizes the pixmap for the pixel ratio, scales the painter so each Draw function
 * works in the fixed 72-unit square, and picks the function by icon kind. The Draw functions only
 * set pen and brush and paint; the scaling stays with the caller.
 */
#include "shell/home_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace bw::shell {
namespace {

// Every glyph is drawn on a 72-unit square; the painter scales it to the pixel size.
void DrawDriver(QPainter& p, const QColor& colour) {
  // A phone with a cable plugged in at its foot.
  QPen pen(colour, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The body is outlined with the pen and no brush; the short line near its top is drawn with the
  // same pen.
  p.drawRoundedRect(QRectF(20, 6, 32, 48), 6, 6);
  p.drawLine(QPointF(31, 13), QPointF(41, 13));
  // The dot and the plug are filled with no pen. Then the outline pen comes back for the cable,
  // which starts at the plug's lower edge (y 62).
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(36, 46), 3, 3);
  p.drawRoundedRect(QRectF(31, 56, 10, 6), 1.5, 1.5);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath cable;
  cable.moveTo(36, 62);
  cable.cubicTo(36, 70, 52, 64, 60, 68);
  p.drawPath(cable);
}

void DrawTools(QPainter& p, const QColor& colour) {
  // A wrench across a screwdriver.
  p.save();
  p.translate(36, 36);
  p.rotate(45);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // Screwdriver: handle, shaft, tip.
  p.drawRoundedRect(QRectF(-5.5, 8, 11, 22), 3, 3);
  p.drawRect(QRectF(-2, -24, 4, 33));
  QPainterPath tip;
  tip.moveTo(-2, -24);
  tip.lineTo(0, -29);
  tip.lineTo(2, -24);
  tip.closeSubpath();
  p.drawPath(tip);
  p.restore();

  p.save();
  p.translate(36, 36);
  p.rotate(-45);
  QPainterPath wrench;
  wrench.setFillRule(Qt::OddEvenFill);
  wrench.addRoundedRect(QRectF(-3.5, -14, 7, 40), 3.5, 3.5);
  QPainterPath head;
  head.addEllipse(QPointF(0, -20), 11, 11);
  QPainterPath jaw;
  jaw.addRect(QRectF(-4, -34, 8, 14));
  // Cutting the 8-wide rectangle out of the top of the head circle leaves the open jaw. Uniting it
  // with the handle gives one filled outline.
  head = head.subtracted(jaw);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(wrench.united(head));
  p.restore();
}

void DrawSettings(QPainter& p, const QColor& colour) {
  // A gear of eight teeth with a hole.
  QPainterPath gear;
  constexpr int kTeeth = 8;
  constexpr double kPi = 3.14159265358979;
  const double outer = 30;
  const double inner = 23;
  // The gear has 32 vertices, four per tooth. Values of i % 4 of 1 and 2 sit on the outer radius
  // 30; values of 0 and 3 sit on the inner radius 23. Each step is 11.25°, shifted back half a
  // step, so tooth 0 spans 5.625° to 16.875°, and the pattern repeats every 45°.
  for (int i = 0; i < kTeeth * 4; ++i) {
    const double angle = (i * 2 * kPi) / (kTeeth * 4) - kPi / (kTeeth * 4);
    const bool tooth = (i % 4 == 1) || (i % 4 == 2);
    const double r = tooth ? outer : inner;
    const QPointF point(36 + r * std::cos(angle), 36 + r * std::sin(angle));
    if (i == 0) {
      gear.moveTo(point);
    } else {
      gear.lineTo(point);
    }
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(QPointF(36, 36), 10, 10);
  // The thin pen of the same colour softens the polygon's corners. The hole is cut out of the
  // path, so it stays transparent.
  p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(colour);
  p.drawPath(gear.subtracted(hole));
}

void DrawAbout(QPainter& p, const QColor& colour) {
  // An "i" in a ring.
  p.setPen(QPen(colour, 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(36, 36), 28, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QPointF(36, 21), 4.5, 4.5);
  p.drawRoundedRect(QRectF(32, 30, 8, 24), 3, 3);
}

}  // namespace

QPixmap DrawHomeIcon(HomeIcon icon, const QColor& colour, qreal pixel_ratio) {
  // Example: a ratio of 1.5 gives lround(108.0) = 108 pixels and a painter scale of 108 / 72 =
  // 1.5, so the glyph fills the whole pixmap.
  const int pixels = static_cast<int>(std::lround(kHomeIconSize * pixel_ratio));
  QPixmap pixmap(pixels, pixels);
  // The pixmap is cleared to transparent first, since a new QPixmap's content is undefined.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(pixels / 72.0, pixels / 72.0);
  switch (icon) {
    case HomeIcon::kDriver:
      DrawDriver(p, colour);
      break;
    case HomeIcon::kTools:
      DrawTools(p, colour);
      break;
    case HomeIcon::kSettings:
      DrawSettings(p, colour);
      break;
    case HomeIcon::kAbout:
      DrawAbout(p, colour);
      break;
  }
  // Painting is finished before the ratio is set, so the pixmap reports 72 logical units (108 /
  // 1.5) to whatever lays it out.
  p.end();
  pixmap.setDevicePixelRatio(pixel_ratio);
  return pixmap;
}

}  // namespace bw::shell
