#include "shell/progress_window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "core/text.h"

namespace bw::shell {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The spinner: an arc that the window turns 8 degrees per tick.
class Spinner : public QWidget {
 public:
  Spinner(const double* angle, QWidget* parent) : QWidget(parent), angle_(angle) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(*angle_);
    const QRectF ring(-18, -18, 36, 36);
    p.setPen(QPen(QColor(0x5a, 0x5a, 0x62), 5));
    p.drawEllipse(ring);
    p.setPen(QPen(QColor(0x2e, 0x8b, 0xff), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 0, 100 * 16);
  }

 private:
  const double* angle_;
};

}  // namespace

ProgressWindow::ProgressWindow(core::Globals& globals, QWidget* parent, InstallTick install_tick)
    : QDialog(parent), install_tick_(std::move(install_tick)) {
  setObjectName(U("进度窗口"));
  setFixedSize(225, 75);
  setWindowTitle(U("请稍候"));
  auto* spinner = new Spinner(&angle_, this);
  spinner->setObjectName(U("图片框EX1"));
  spinner->setGeometry(12, 12, 50, 50);
  auto* caption = new QLabel(U("正在加载，请稍后......"), this);
  caption->setObjectName(U("标签EX1"));
  caption->setGeometry(69, 13, 146, 19);
  auto* note = new QLabel(U("这不需要很长时间。"), this);
  note->setObjectName(U("标签EX2"));
  note->setGeometry(69, 32, 144, 15);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(U("进度条EX1"));
  bar->setGeometry(64, 49, 120, 16);
  bar->setTextVisible(false);
  auto* percent = new QLabel(U("0%"), this);
  percent->setObjectName(U("标签EX3"));
  percent->setGeometry(192, 48, 80, 18);

  const std::string text = globals.DialogText.Get();
  if (!text.empty()) caption->setText(QString::fromStdString(text));
  percent->hide();
  bar->show();

  auto* spin_clock = new QTimer(this);
  spin_clock->setObjectName(U("时钟1"));
  connect(spin_clock, &QTimer::timeout, this, &ProgressWindow::Spin);
  spin_clock->start(10);
  auto* install_clock = new QTimer(this);
  install_clock->setObjectName(U("时钟2"));
  install_clock->setInterval(1000);
  connect(install_clock, &QTimer::timeout, this, [this] {
    if (install_tick_) install_tick_(*this);
  });
  install_mode_ = core::FindText(caption->text().toStdString(), "安装") > 0;
  if (install_mode_) {
    install_clock->start();
    percent->show();
  }
}

void ProgressWindow::AllowCancel() {
  if (findChild<QPushButton*>(U("按钮_进度_取消")) != nullptr) return;
  setFixedSize(225, 106);
  auto* cancel = new QPushButton(U("取消"), this);
  cancel->setObjectName(U("按钮_进度_取消"));
  cancel->setGeometry(75, 74, 75, 26);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  cancel->show();
}

void ProgressWindow::RequireCancelConfirmation(std::function<bool()> confirm) {
  confirm_cancel_ = std::move(confirm);
}

void ProgressWindow::ShowLine(const QString& line) {
  auto* note = findChild<QLabel*>(U("标签EX2"));
  if (!note->wordWrap()) {
    findChild<QProgressBar*>(U("进度条EX1"))->hide();
    findChild<QLabel*>(U("标签EX3"))->hide();
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);  // the line is a tool's output, never markup
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setGeometry(69, 32, 150, 40);
  }
  note->setText(line);
  note->setToolTip(line);
}

void ProgressWindow::reject() {
  if (confirm_cancel_) {
    // A copy: the run's end may delete this window while the question is open.
    const std::function<bool()> confirm = confirm_cancel_;
    QPointer<ProgressWindow> self(this);
    const bool confirmed = confirm();
    if (!confirmed || self == nullptr || !isVisible()) return;
  }
  QDialog::reject();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  if (confirm_cancel_ && event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ProgressWindow::Spin() {
  angle_ += 8;
  if (QWidget* spinner = findChild<QWidget*>(U("图片框EX1"))) spinner->update();
}

}  // namespace bw::shell
