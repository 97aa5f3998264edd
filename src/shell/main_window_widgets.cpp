/*
 * Builds the named, fixed-position controls the pages are made of, a painted slide switch, a label
 * on a dark plate, the window and dialog style sheets, and Qt's translations. Each Place helper
 * creates its control through the Place template, which sets object name and geometry first, and
 * several then tag it with a bwClass property. The style sheets select on that property, so a
 * class string set here takes effect only where a sheet has a matching rule. Both sheets end with
 * the same scroll-bar rules.
 */
#include "shell/main_window_widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLibraryInfo>
#include <QPainter>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>

namespace bw::shell {

SlideSwitch::SlideSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Pinned to the 44 by 22 hint so no layout resizes it; PlaceSwitch gives it that same size.
  setFixedSize(sizeHint());
}

QSize SlideSwitch::sizeHint() const { return QSize(44, 22); }

void SlideSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Worked numbers at 44 by 22: the track is 42 by 20 from (1,1), its radius of 10 makes the ends
  // round, the knob is 16 across and sits at x 3 when off or 43 - 16 - 2 = 25 when on, leaving 2
  // pixels at either end.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? QColor(0x2e, 0x8b, 0xff) : QColor(0x5a, 0x5a, 0x5e));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal knob = track.height() - 4;
  const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
  p.setBrush(isEnabled() ? Qt::white : QColor(0xb0, 0xb0, 0xb0));
  p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                   const char* style_class) {
  auto* label = Place<QLabel>(parent, name, geometry);
  label->setText(text);
  // With no class the label gets no bwClass, so only the sheets' type rules style it.
  if (style_class != nullptr) label->setProperty("bwClass", style_class);
  return label;
}

QWidget* PlacePanel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* panel = Place<QWidget>(parent, name, geometry);
  // Without this attribute a plain QWidget does not paint the style sheet's background and border,
  // so the panel rule would draw nothing.
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setProperty("bwClass", "panel");
  return panel;
}

QLabel* PlaceTitle(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  return PlaceLabel(parent, name, text, geometry, "title");
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* button = Place<QPushButton>(parent, name, geometry);
  button->setText(text);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

SlideSwitch* PlaceSwitch(QWidget* parent, const char* name, const QString& caption, int left, int top,
                         int caption_width) {
  // The caption is an unnamed label caption_width wide; the switch starts 8 pixels past its right
  // edge, at the same top and height.
  auto* label = new QLabel(caption, parent);
  label->setGeometry(left, top, caption_width, 22);
  auto* slide = Place<SlideSwitch>(parent, name, QRect(left + caption_width + 8, top, 44, 22));
  slide->setText(caption);  // read by tests and screen readers; the painting shows the label instead
  return slide;
}

QListWidget* PlaceChoiceList(QWidget* parent, const char* name, const QStringList& items,
                             const QRect& geometry) {
  auto* list = Place<QListWidget>(parent, name, geometry);
  list->setProperty("bwClass", "choices");
  // The choices class swaps the generic list look for a transparent one with larger padding; both
  // scroll bars are off, so none shows however many entries the list holds.
  list->addItems(items);
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

QWidget* PlaceTile(QWidget* parent, const char* panel_name, const char* button_name, const QPixmap& icon,
                   const QString& caption, const QString& subcaption, const QPoint& position) {
  auto* panel = Place<QWidget>(parent, panel_name, QRect(position, QSize(328, 144)));
  auto* button = Place<QPushButton>(panel, button_name, QRect(0, 0, 328, 144));
  button->setProperty("bwClass", "tile");
  button->setCursor(Qt::PointingHandCursor);
  // The layout lives on the button: a 32 pixel left margin, the 72 by 72 icon, a 24 pixel gap,
  // then the caption column centred by its stretches, and a trailing stretch that keeps the
  // content to the left.
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(32, 20, 20, 20);
  row->setSpacing(24);
  auto* picture = new QLabel(button);
  picture->setPixmap(icon);
  picture->setFixedSize(72, 72);
  // Icon and captions let mouse events through so hover and clicks land on the button beneath
  // them.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(picture);
  auto* captions = new QVBoxLayout;
  captions->setSpacing(2);
  auto* big = new QLabel(caption, button);
  big->setProperty("bwClass", "tileCaption");
  auto* small = new QLabel(subcaption, button);
  small->setProperty("bwClass", "tileSubcaption");
  for (QLabel* label : {big, small}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  captions->addStretch();
  captions->addWidget(big);
  captions->addWidget(small);
  captions->addStretch();
  row->addLayout(captions);
  row->addStretch();
  return panel;
}

namespace {

// Qt's own bars are light; on these dark grounds they were the brightest thing in the window.
constexpr char kDarkScrollBars[] = R"(
QScrollBar:vertical { background: #232329; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: #232329; height: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: #55555f; min-height: 24px; border-radius: 3px; margin: 2px; }
QScrollBar::handle:horizontal { background: #55555f; min-width: 24px; border-radius: 3px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

}  // namespace

void PlateLabel::paintEvent(QPaintEvent* event) {
  // Nothing extra is drawn for empty text. The plate is the text's single-line size, placed by the
  // label's alignment and direction inside contentsRect, padded 6 pixels sideways and 1
  // vertically, and drawn in black at alpha 150 before QLabel paints the text over it.
  if (!text().isEmpty()) {
    constexpr int kPad = 6;
    const QRect text_box = QStyle::alignedRect(
        layoutDirection(), alignment(), fontMetrics().size(Qt::TextSingleLine, text()), contentsRect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    // Clipping to rect() keeps the plate inside the label: 90 pixels of centred text in a 100
    // pixel label gives 5..95, padded to -1..101, clipped to 0..100.
    p.drawRoundedRect(text_box.adjusted(-kPad, -1, kPad, 1).intersected(rect()), 4, 4);
  }
  QLabel::paintEvent(event);
}

// Property selectors are matched when a widget is polished, so bwClass is set right after
// creation, and changing it later needs a re-polish. A class rule overrides its type's generic
// rule, as the tile's 12 pixel radius replaces the buttons' 6, and the object-name rule reddens
// the hover of the button ConnectNavigation wires to CloseProgram.
QString DarkSkinStyleSheet() {
  return QStringLiteral(R"(
#主窗口 { background: #1b1b1f; }
QWidget { color: #f2f2f2; font-size: 13px; }
QStackedWidget, QStackedWidget > QWidget { background: transparent; }
QLabel[bwClass="title"] { font-size: 22px; font-weight: bold; }
QLabel[bwClass="bigTitle"] { font-size: 34px; font-weight: bold; }
QLabel[bwClass="quote"] { color: #b9b9c0; font-size: 14px; }
QLabel[bwClass="version"] { color: #f2f2f2; font-size: 11px; }
QLabel[bwClass="frameNote"] { color: #8d8d95; }
QPushButton { background: #2c2c32; border: 1px solid #3a3a42; border-radius: 6px; padding: 4px 10px; }
QPushButton:hover { background: #3a3a44; }
QPushButton:pressed { background: #24242a; }
QPushButton[bwClass="tile"] { background: #26262c; border: 1px solid #34343c; border-radius: 12px; }
QPushButton[bwClass="tile"]:hover { background: #30303a; border-color: #4a4a56; }
QLabel[bwClass="tileCaption"] { font-size: 26px; font-weight: bold; background: transparent; }
QLabel[bwClass="tileSubcaption"] { font-size: 14px; color: #a8a8b0; background: transparent; }
QPushButton[bwClass="titleBar"] { background: transparent; border: none; font-size: 16px; }
QPushButton[bwClass="titleBar"]:hover { background: #3a3a44; }
QPushButton#关闭:hover { background: #c42b1c; }
QWidget[bwClass="panel"] { background: #232329; border: 1px solid #303038; border-radius: 10px; }
QListWidget { background: #232329; border: 1px solid #303038; border-radius: 8px; outline: none; }
QListWidget::item { padding: 6px; border-radius: 6px; }
QListWidget::item:selected { background: #2e5b9a; }
QListWidget[bwClass="choices"] { background: transparent; border: none; font-size: 15px; }
QListWidget[bwClass="choices"]::item { padding: 10px 14px; }
QLineEdit, QComboBox, QPlainTextEdit { background: #2a2a30; border: 1px solid #3a3a42; border-radius: 5px;
  padding: 3px 6px; selection-background-color: #2e5b9a; }
QComboBox QAbstractItemView { background: #2a2a30; selection-background-color: #2e5b9a; }
QProgressBar { background: #2a2a30; border: 1px solid #3a3a42; border-radius: 4px; text-align: center; }
QProgressBar::chunk { background: #2e8bff; border-radius: 3px; }
)") + QString::fromUtf8(kDarkScrollBars);
}

QString DialogStyleSheet() {
  // Adds rules the window sheet lacks, such as QTextEdit, list and tree views, header sections and
  // tool buttons, and gives the default button a blue border.
  return QStringLiteral(R"(
QDialog, QMessageBox { background: #1b1b1f; }
QWidget { color: #f2f2f2; font-size: 13px; }
QPushButton { background: #2c2c32; border: 1px solid #3a3a42; border-radius: 6px; padding: 4px 14px;
  min-width: 64px; }
QPushButton:hover { background: #3a3a44; }
QPushButton:pressed { background: #24242a; }
QPushButton:default { border-color: #2e8bff; }
QLineEdit, QComboBox, QPlainTextEdit, QTextEdit { background: #2a2a30; border: 1px solid #3a3a42;
  border-radius: 5px; padding: 3px 6px; selection-background-color: #2e5b9a; }
QComboBox QAbstractItemView { background: #2a2a30; selection-background-color: #2e5b9a; }
QListView, QTreeView { background: #232329; border: 1px solid #303038; alternate-background-color: #26262c;
  selection-background-color: #2e5b9a; }
QHeaderView::section { background: #2a2a30; border: none; padding: 4px; }
QToolButton { background: transparent; border: none; }
QToolButton:hover { background: #3a3a44; }
QProgressBar { background: #2a2a30; border: 1px solid #3a3a42; border-radius: 4px; text-align: center; }
QProgressBar::chunk { background: #2e8bff; border-radius: 3px; }
)") + QString::fromUtf8(kDarkScrollBars);
}

bool LoadQtTranslations() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The first name that loads from Qt's translation folder is installed, parented to the
  // application; a translator that fails is deleted and the next name tried, so at most one is
  // installed.
  for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QString::fromLatin1(name), folder)) {
      QCoreApplication::installTranslator(translator);
      return true;
    }
    delete translator;
  }
  return false;
}

}  // namespace bw::shell
