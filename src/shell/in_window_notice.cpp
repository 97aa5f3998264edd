/*
 * Builds the corner notice panel and keeps clicks reaching the controls beneath it.
 * ShowInWindowNotice makes a styled QFrame holding an icon, a bold title and wrapped text. It
 * sizes the frame to the owner's rect or the primary screen and places it in the bottom-right
 * corner. With an owner, the panel is a mouse-transparent child that a PutAwayOnClick filter hides
 * on a press; without one, it is a frameless top-level tool window that does not take focus. A
 * timeout only hides the panel, and deleting it stays with the caller.
 */
#include "shell/in_window_notice.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace bw::shell {
namespace {

// A balloon sits outside the window; inside it, the notice must not take the clicks meant for the controls it
// covers. Clicks pass through, and a click on its area also puts it away.
class PutAwayOnClick : public QObject {
 public:
  // The filter is parented to the notice, so it is destroyed with it. Being installed on the
  // application lets it see presses aimed at any widget, including those under the
  // mouse-transparent panel.
  explicit PutAwayOnClick(QWidget* notice) : QObject(notice), notice_(notice) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The press's global point is mapped into the notice's own coordinates and tested against its
    // rect. Returning false lets the press go on to the control beneath.
    if (event->type() == QEvent::MouseButtonPress && notice_->isVisible() && watched->isWidgetType()) {
      const QPoint at = notice_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      if (notice_->rect().contains(at)) notice_->hide();
    }
    return false;
  }

 private:
  QWidget* notice_;
};

}  // namespace

QWidget* ShowInWindowNotice(QWidget* owner, const QString& title, const QString& text, const QPixmap& icon,
                            core::NoticeKind kind, int timeout_ms) {
  auto* frame = new QFrame(owner);
  if (owner == nullptr) {
    frame->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
  } else {
    // A mouse-transparent panel never receives the press itself, so the application-wide filter
    // does the hiding.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    new PutAwayOnClick(frame);
  }
  frame->setObjectName(kInWindowNoticeName);
  frame->setProperty("noticeKind", static_cast<int>(kind));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  QPalette palette = frame->palette();
  // Tooltip colours give the panel a balloon look under whatever palette the style uses.
  palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
  frame->setPalette(palette);

  auto* row = new QHBoxLayout(frame);
  auto* icon_label = new QLabel(frame);
  icon_label->setObjectName("bwNoticeIcon");
  QPixmap shown = icon;
  if (shown.isNull()) {
    // The table is indexed by the kind's number. Entry 0 is only a filler, and the bound check
    // lets just kinds 1 to 3 get a standard icon; any other kind shows none.
    const QStyle::StandardPixmap standard[] = {QStyle::SP_CustomBase, QStyle::SP_MessageBoxInformation,
                                               QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    const int index = static_cast<int>(kind);
    if (index > 0 && index < 4) shown = frame->style()->standardIcon(standard[index]).pixmap(16, 16);
  }
  icon_label->setPixmap(shown);
  // With no pixmap the label is hidden, so the text column moves into its place.
  icon_label->setVisible(!shown.isNull());
  row->addWidget(icon_label, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout();
  auto* title_label = new QLabel(title, frame);
  title_label->setObjectName("bwNoticeTitle");
  title_label->setTextFormat(Qt::PlainText);
  QFont bold = title_label->font();
  bold.setBold(true);
  title_label->setFont(bold);
  auto* text_label = new QLabel(text, frame);
  text_label->setObjectName("bwNoticeText");
  text_label->setTextFormat(Qt::PlainText);
  text_label->setWordWrap(true);
  column->addWidget(title_label);
  column->addWidget(text_label);
  row->addLayout(column, 1);

  constexpr int kMargin = 12;
  constexpr int kWidth = 320;
  const QRect area = owner != nullptr ? owner->rect()
                     : QGuiApplication::primaryScreen() != nullptr
                         ? QGuiApplication::primaryScreen()->availableGeometry()
                         : QRect(0, 0, 800, 600);
  // The width is 320, capped by the area less both margins and never below 80. An 800-wide owner
  // gives 320, a 200-wide one gives 176, and a 90-wide one gives 80.
  frame->setFixedWidth(std::max(80, std::min(kWidth, area.width() - 2 * kMargin)));
  // The height follows the wrapped text at the fixed width.
  frame->adjustSize();
  // The +1 is needed because QRect::right() is left + width − 1. In an area from 0 to 799, a
  // 320-wide panel lands at x 468 and ends 12 pixels from the edge. owner->rect() is in the
  // coordinates a child uses, and the screen geometry is global, matching a top-level window.
  frame->move(area.right() - frame->width() - kMargin + 1, area.bottom() - frame->height() - kMargin + 1);
  frame->show();
  frame->raise();
  // The notice fades like a balloon but stays present until its owner deletes it.
  if (timeout_ms > 0) QTimer::singleShot(timeout_ms, frame, [frame] { frame->hide(); });
  return frame;
}

}  // namespace bw::shell
