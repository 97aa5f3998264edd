/*
 * Builds the progress dialog from fixed-position child widgets and two timers. A 10 ms clock turns
 * the spinner by raising angle_, and Spinner reads angle_ through a pointer on each repaint. A
 * one-second clock runs the caller's tick once SetInstallMode has started it, until SetPercent
 * gets exactly 100 or the dialog closes. SetCaption and SetNote resize the window through FitText,
 * which also recentres the cancel button that AllowCancel adds. Cancelling goes through reject,
 * which asks the stored question first once RequireCancelConfirmation has set one.
 */
#include "shell/progress_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "shell/main_window_widgets.h"

namespace bw::shell {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr int kPercentLeft = 192;
constexpr int kInstallingLeft = 90;
constexpr int kWidth = 225;
constexpr int kTextLeft = 69;
constexpr int kRightMargin = 10;

// The spinner: an arc that the window turns 8 degrees per tick.
class Spinner : public QWidget {
 public:
  // Keeps a pointer to the window's angle rather than a value, so each repaint sees the latest
  // turn without the window pushing it; the pointee must stay alive for as long as the spinner
  // paints.
  Spinner(const double* angle, QWidget* parent) : QWidget(parent), angle_(angle) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing about the centre lets rotate turn the ring in place; the 36-pixel ring at -18 sits
    // centred in the 50 × 50 box the window gives it.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(*angle_);
    const QRectF ring(-18, -18, 36, 36);
    p.setPen(QPen(QColor(0x5a, 0x5a, 0x62), 5));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor(0x2e, 0x8b, 0xff), 5, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, so this is a 100-degree arc over the grey ring;
    // only the rotation above makes it move.
    p.drawArc(ring, 0, 100 * 16);
  }

 private:
  const double* angle_;
};

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(U("进度窗口"));
  setFixedSize(kWidth, 75);
  setWindowTitle(U("请稍候"));
  // Dark like the message boxes, whatever the desktop's own colours are.
  setStyleSheet(DialogStyleSheet());
  spinner_ = new Spinner(&angle_, this);
  spinner_->setObjectName(U("图片框EX1"));
  spinner_->setGeometry(12, 12, 50, 50);
  caption_ = new QLabel(U("正在加载，请稍后......"), this);
  caption_->setObjectName(U("标签EX1"));
  caption_->setGeometry(kTextLeft, 13, 146, 19);
  note_ = new QLabel(U("这不需要很长时间。"), this);
  note_->setObjectName(U("标签EX2"));
  note_->setGeometry(kTextLeft, 32, 146, 15);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(U("进度条EX1"));
  bar_->setGeometry(64, 49, 120, 16);
  bar_->setTextVisible(false);
  percent_ = new QLabel(U("0%"), this);
  percent_->setObjectName(U("标签EX3"));
  percent_->setGeometry(kPercentLeft, 48, 80, 18);
  percent_->hide();

  auto* spin_clock = new QTimer(this);
  spin_clock->setObjectName(U("时钟1"));
  connect(spin_clock, &QTimer::timeout, this, &ProgressWindow::Spin);
  // Spin adds 8 degrees per tick, so the arc turns about 800 degrees a second while the event loop
  // runs.
  spin_clock->start(10);
  install_clock_ = new QTimer(this);
  install_clock_->setObjectName(U("时钟2"));
  // Only configured here: SetInstallMode starts it, and SetPercent(100) or done stops it.
  install_clock_->setInterval(1000);
  connect(install_clock_, &QTimer::timeout, this, [this] {
    if (install_tick_) install_tick_();
  });
}

void ProgressWindow::SetCaption(const QString& caption) {
  if (caption.isEmpty()) return;
  caption_->setText(caption);
  FitText();
}

void ProgressWindow::SetNote(const QString& note) {
  note_->setText(note);
  FitText();
}

void ProgressWindow::FitText() {
  // A long caption widens the window instead of running into its edge.
  ensurePolished();
  caption_->ensurePolished();
  note_->ensurePolished();
  // Example: a caption 200 pixels wide gives wanted = 69 + 200 = 269 and a width of max(225, 279)
  // = 279; up to 146 pixels the base 225 stays. Once ShowLine has turned on word wrap the note no
  // longer counts, since it wraps instead of widening.
  const int wanted =
      kTextLeft + std::max(caption_->sizeHint().width(), note_->wordWrap() ? 0 : note_->sizeHint().width());
  const int width = std::max(kWidth, wanted + kRightMargin);
  // The height is kept, 75 or 106 after AllowCancel.
  if (width != this->width()) setFixedSize(width, height());
  caption_->resize(width - kTextLeft - kRightMargin, caption_->height());
  // A wrapped note keeps the geometry ShowLine gave it.
  if (!note_->wordWrap()) note_->resize(width - kTextLeft - kRightMargin, note_->height());
  if (cancel_ != nullptr) cancel_->move((width - cancel_->width()) / 2, cancel_->y());
}

void ProgressWindow::SetBar(int value, int maximum) {
  bar_->setRange(0, maximum);
  bar_->setValue(value);
}

bool ProgressWindow::SetPercent(int percent) {
  // Once install mode has stopped its clock, further calls change nothing and report false, so a
  // late percentage cannot bring the bar back.
  if (install_mode_ && !install_clock_->isActive()) return false;
  bar_->setRange(0, 100);
  // The bar is capped at 100 while the label shows the raw number: 103 reads "103%" on a full bar.
  bar_->setValue(std::min(percent, 100));
  percent_->setText(QString::number(percent) + "%");
  percent_->show();
  // Small files can pass 100 (the device counts whole blocks): only exactly 100 ends the count.
  if (install_mode_ && percent == 100) {
    bar_->hide();
    percent_->setText(U("正在安装中"));
    // The longer installing text starts further left than the percentage did.
    percent_->move(kInstallingLeft, percent_->y());
    install_clock_->stop();
  }
  return true;
}

void ProgressWindow::SetInstallMode(std::function<void()> tick) {
  install_mode_ = true;
  install_tick_ = std::move(tick);
  percent_->show();
  // Uses the 1000 ms interval set in the constructor, so the first tick comes after one second.
  install_clock_->start();
}

void ProgressWindow::AllowCancel() {
  // A second call adds no second button.
  if (cancel_ != nullptr) return;
  // Makes room for the button at y 74 under the bar; the width is the current one, possibly
  // widened by FitText.
  setFixedSize(width(), 106);
  cancel_ = new QPushButton(U("取消"), this);
  cancel_->setObjectName(U("按钮_进度_取消"));
  cancel_->setGeometry((width() - 75) / 2, 74, 75, 26);
  // A pointer to the virtual reject still dispatches to the override, so the button goes through
  // the confirmation.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  cancel_->show();
}

void ProgressWindow::RequireCancelConfirmation(std::function<bool()> confirm) {
  confirm_cancel_ = std::move(confirm);
}

void ProgressWindow::ShowLine(const QString& line) {
  // Only the first call rearranges the window; later calls just replace the text.
  if (!note_->wordWrap()) {
    bar_->hide();
    percent_->hide();
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);  // the line is a tool's output, never markup
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The note takes the bar's room, from y 32 down to 72.
    note_->setGeometry(kTextLeft, 32, width() - kTextLeft - kRightMargin, 40);
  }
  note_->setText(line);
  // The tooltip holds the full line, since the wrapped text may not fit in 40 pixels.
  note_->setToolTip(line);
}

QString ProgressWindow::caption() const { return caption_->text(); }

QString ProgressWindow::note() const { return note_->text(); }

bool ProgressWindow::install_ticking() const { return install_mode_ && install_clock_->isActive(); }

void ProgressWindow::reject() {
  if (confirm_cancel_) {
    // A copy: the run's end may delete this window while the question is open.
    const std::function<bool()> confirm = confirm_cancel_;
    // Goes null if the window is deleted while confirm runs its own event loop.
    QPointer<ProgressWindow> self(this);
    const bool confirmed = confirm();
    // Stops when the user declines, when the window is gone, or when it was already closed
    // meanwhile, so the dialog is not rejected a second time.
    if (!confirmed || self == nullptr || !isVisible()) return;
  }
  QDialog::reject();
}

void ProgressWindow::done(int result) {
  // Stopped before the base class closes, whichever result ends the dialog.
  install_clock_->stop();
  QDialog::done(result);
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  // Only while a confirmation is set; otherwise QDialog's own Escape handling reaches reject.
  if (confirm_cancel_ && event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ProgressWindow::Spin() {
  // The angle is not wrapped to 360; rotate accepts any value.
  angle_ += 8;
  spinner_->update();
}

}  // namespace bw::shell
