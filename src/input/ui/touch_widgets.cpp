/*
 * Mouse handling of the touch group's two small widgets: the preview reports left presses and
 * every move in its own pixels, and the drag strip moves its parent panel by the distance the
 * pointer has travelled since the press.
 */
#include "input/ui/touch_widgets.h"

#include <QMouseEvent>

namespace bw::input::ui {

PreviewPicture::PreviewPicture(QWidget* parent) : QLabel(parent) {
  // Without tracking, moves would be reported only while a button is held.
  setMouseTracking(true);
  setScaledContents(true);
  setCursor(Qt::CrossCursor);
}

void PreviewPicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit LeftPressed(event->position().toPoint());
  QLabel::mousePressEvent(event);
}

void PreviewPicture::mouseMoveEvent(QMouseEvent* event) {
  emit Moved(event->position().toPoint());
  QLabel::mouseMoveEvent(event);
}

DragStrip::DragStrip(QWidget* parent) : QLabel(parent) { setCursor(Qt::SizeAllCursor); }

void DragStrip::mousePressEvent(QMouseEvent* event) {
  QWidget* panel = parentWidget();
  if (event->button() != Qt::LeftButton || panel == nullptr || panel->parentWidget() == nullptr) return;
  // Both points are taken in the panel's parent, the space move() works in; e.g. grabbed at
  // (50,10) and now at (80,30), the panel moves by (30,20) from start_.
  grab_ = panel->parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
  start_ = panel->pos();
}

void DragStrip::mouseMoveEvent(QMouseEvent* event) {
  QWidget* panel = parentWidget();
  if (!(event->buttons() & Qt::LeftButton) || panel == nullptr || panel->parentWidget() == nullptr) return;
  const QPoint now = panel->parentWidget()->mapFromGlobal(event->globalPosition().toPoint());
  panel->move(start_ + (now - grab_));
}

}  // namespace bw::input::ui
