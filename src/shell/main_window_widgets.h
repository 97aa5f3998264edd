// The small building blocks of the main window's pages: named controls placed at fixed coordinates, the
// slide switch, the large home-tile button, and the dark skin.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace bw::shell {

// A two-state switch drawn as a track with a knob. clicked(bool) reports the user's flips only.
class SlideSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SlideSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Creates a child widget of type T named `name` at `geometry` (left, top, width, height in the parent).
template <typename T>
T* Place(QWidget* parent, const char* name, const QRect& geometry) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                   const char* style_class = nullptr);
// A label drawn on a dark plate the size of its text, so it reads on any skin's ground.
class PlateLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
// A switch with its caption to the left of it.
SlideSwitch* PlaceSwitch(QWidget* parent, const char* name, const QString& caption, int left, int top,
                         int caption_width);
// A vertical icon list of page choices (工具选择, 图标列表框_设置).
QListWidget* PlaceChoiceList(QWidget* parent, const char* name, const QStringList& items,
                             const QRect& geometry);

// A panel (the page's raised background) and a page title.
QWidget* PlacePanel(QWidget* parent, const char* name, const QRect& geometry);
QLabel* PlaceTitle(QWidget* parent, const char* name, const QString& text, const QRect& geometry);

// A home tile: the panel (A1…A4) holding the large button with the icon and two captions.
QWidget* PlaceTile(QWidget* parent, const char* panel_name, const char* button_name, const QPixmap& icon,
                   const QString& caption, const QString& subcaption, const QPoint& position);

// The built-in dark skin "默认经典黑" as a style sheet for the background control.
QString DarkSkinStyleSheet();
// The same look for the program's own dialogs (message boxes, file and folder choosers, the input prompt),
// which are windows of their own and do not inherit the background's sheet.
QString DialogStyleSheet();

// Loads Qt's Chinese translations (Debian's qt6-translations-l10n), so Qt's own buttons and dialogs speak
// the program's language. False when none is installed.
bool LoadQtTranslations();

}  // namespace bw::shell
