// Two small widgets of the touch group: the preview picture, which reports presses and moves in its own
// pixels, and the drag strip, which moves the control panel it sits on as a caption moves a window.
#pragma once

#include <QLabel>
#include <QPoint>

namespace bw::input::ui {

class PreviewPicture : public QLabel {
  Q_OBJECT

 public:
  explicit PreviewPicture(QWidget* parent = nullptr);

 signals:
  void LeftPressed(QPoint at);
  void Moved(QPoint at);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

class DragStrip : public QLabel {
  Q_OBJECT

 public:
  explicit DragStrip(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPoint grab_;   // where the strip was grabbed, in the moved panel's parent
  QPoint start_;  // the panel's place then
};

}  // namespace bw::input::ui
