/*
 * Paints each device-list entry kind as a single-colour glyph on a transparent pixmap.
 * DrawDeviceIcon sizes the pixmap to kDeviceIconSize times the pixel ratio and scales the painter
 * so every Draw function works in 24-unit coordinates. It picks the glyph by entry kind and tags
 * the pixmap with the ratio, so it lays out at the logical size. Several kinds share a glyph:
 * offline and other states get the question mark, and unauthorized and no-permissions get the
 * padlock.
 */
#include "device/ui/device_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace bw::device::ui {
namespace {

// Glyphs are drawn on a 24-unit square.
void DrawWatch(QPainter& p, const QColor& c) {
  // The straps are filled first. Each strap spans x 8.5 to 15.5, centred on 12, and overlaps the
  // dial's ring (radius 7 about y 12) by one unit at the top and bottom.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(8.5, 1, 7, 5), 1.5, 1.5);   // strap above
  p.drawRoundedRect(QRectF(8.5, 18, 7, 5), 1.5, 1.5);  // strap below
  // The dial is only stroked, so the brush is cleared before the ring is drawn.
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(12, 12), 7, 7);
  // Round caps keep the short hands from looking blunt: one points 4 units up, the other to the
  // lower right.
  p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(12, 8));
  p.drawLine(QPointF(12, 12), QPointF(14.5, 13.5));
}

void DrawPhone(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  // The body is 11 by 20 units, from x 6.5 to 17.5, so it sits centred on 12; the filled dot goes
  // near its bottom edge.
  p.drawRoundedRect(QRectF(6.5, 2, 11, 20), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(12, 18.5), 1.2, 1.2);
}

void DrawTablet(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  // Landscape body, 20 by 14 units, with its dot on the right side at x 19.
  p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(19, 12), 1.1, 1.1);
}

void DrawQuestion(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(12, 12), 10, 10);
  QPainterPath hook;
  hook.moveTo(8.8, 9.5);
  // Two cubics form the hook: the first arches over the top and the second bends down to (12,
  // 14.5), above the dot at 17.8.
  hook.cubicTo(8.8, 5.5, 15.2, 5.5, 15.2, 9.5);
  hook.cubicTo(15.2, 12, 12, 12, 12, 14.5);
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(hook);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(12, 17.8), 1.4, 1.4);
}

void DrawWrenchAndScrewdriver(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // Each tool is rotated about the centre (12, 12) between save and restore, so the +45 and -45
  // turns do not add up and the tools cross.
  p.save();
  p.translate(12, 12);
  p.rotate(45);
  p.drawRoundedRect(QRectF(-2, 3, 4, 8), 1, 1);  // screwdriver handle
  p.drawRect(QRectF(-0.8, -9, 1.6, 12));         // shaft
  p.restore();
  p.save();
  p.translate(12, 12);
  p.rotate(-45);
  QPainterPath head;
  head.addEllipse(QPointF(0, -7), 4, 4);
  QPainterPath jaw;
  jaw.addRect(QRectF(-1.5, -12, 3, 5.5));
  QPainterPath handle;
  handle.addRoundedRect(QRectF(-1.4, -4, 2.8, 15), 1.4, 1.4);
  // Cutting the rectangle out of the circle opens the wrench's jaw; the handle is joined on so the
  // wrench fills as one shape.
  p.drawPath(head.subtracted(jaw).united(handle));
  p.restore();
}

void DrawPadlock(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  // The shackle's legs end at y 11, where the body begins, so the arch meets the body's top.
  shackle.moveTo(8, 11);
  shackle.lineTo(8, 7.5);
  shackle.cubicTo(8, 2.5, 16, 2.5, 16, 7.5);
  shackle.lineTo(16, 11);
  p.drawPath(shackle);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  QPainterPath body;
  body.addRoundedRect(QRectF(5, 11, 14, 11), 2, 2);
  QPainterPath keyhole;
  keyhole.addEllipse(QPointF(12, 15.5), 1.6, 1.6);
  keyhole.addRect(QRectF(11.3, 16, 1.4, 3.5));
  // The keyhole is subtracted rather than painted over, so the hole shows the transparent ground.
  p.drawPath(body.subtracted(keyhole));
}

// A circular arrow: the device is in a mode it has to be restarted out of.
void DrawRestartArrow(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt arc angles are in sixteenths of a degree: starting at 60° and sweeping 300° leaves a 60°
  // gap at the upper right, where the arrowhead goes.
  p.drawArc(QRectF(3.5, 3.5, 17, 17), 60 * 16, 300 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  QPainterPath head;
  head.moveTo(16.5, 1.5);
  head.lineTo(21, 6.5);
  head.lineTo(14.5, 8);
  head.closeSubpath();
  p.drawPath(head);
}

}  // namespace

QPixmap DrawDeviceIcon(EntryKind kind, const QColor& colour, qreal pixel_ratio) {
  // For example, a ratio of 1.5 gives lround(36) = 36 pixels, and 1.25 gives 30.
  const int pixels = static_cast<int>(std::lround(kDeviceIconSize * pixel_ratio));
  QPixmap pixmap(pixels, pixels);
  // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // This maps the 24-unit design square onto the real pixels: 36 pixels gives a factor of 1.5.
  p.scale(pixels / 24.0, pixels / 24.0);
  switch (kind) {
    case EntryKind::kWatch:
      DrawWatch(p, colour);
      break;
    case EntryKind::kPhone:
      DrawPhone(p, colour);
      break;
    case EntryKind::kTablet:
      DrawTablet(p, colour);
      break;
    case EntryKind::kOffline:
    case EntryKind::kOtherState:
      DrawQuestion(p, colour);
      break;
    case EntryKind::kUnauthorized:
    case EntryKind::kNoPermissions:
      DrawPadlock(p, colour);
      break;
    case EntryKind::kSpecialMode:
      DrawRestartArrow(p, colour);
      break;
    case EntryKind::kFastboot:
      DrawWrenchAndScrewdriver(p, colour);
      break;
  }
  p.end();
  // With the ratio set, a 36-pixel pixmap at ratio 1.5 lays out as 24 logical units.
  pixmap.setDevicePixelRatio(pixel_ratio);
  return pixmap;
}

}  // namespace bw::device::ui
