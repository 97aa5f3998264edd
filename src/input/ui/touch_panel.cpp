/*
 * Runs the touch group: screen captures into the preview picture, and taps, long presses and
 * swipes sent where the user clicks on it. Clicks are mapped from preview pixels to device points
 * by the size of the last picture shown, or by the resolution label before any was. A capture is
 * started by the save button or by timer_ ticks while auto capture is on; capture_running_ stops
 * ticks from overlapping a capture, and auto_serial_ ties auto capture to one device, which
 * StopAutoCapture ends when it stops being current and ready. Every adb call runs on worker_.
 */
#include "input/ui/touch_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <ctime>
#include <utility>

#include "core/adb_commands.h"
#include "core/checked_move.h"
#include "core/files.h"
#include "input/input_commands.h"
#include "input/ui/touch_widgets.h"
#include "platform/system.h"
#include "shell/main_window_widgets.h"

namespace bw::input::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }
std::string S(const QString& text) { return text.toStdString(); }

constexpr unsigned kErrorBox = core::mb::kOk | core::mb::kIconError;
// The swipe labels hold either these prompts or a chosen point; PreviewMouseDown tells the first
// click of a swipe from the second by comparing with kChooseStart.
constexpr const char* kChooseStart = "请选择起始位置：";
constexpr const char* kChooseEnd = "请选择结束位置：";
constexpr int kMinInterval = 100;
constexpr int kMaxInterval = 3'600'000;
constexpr int kMaxPressTime = 60'000;

// Judged by whether the system's long time format uses the 24-hour H field.
bool Clock24Hour() { return QLocale::system().timeFormat(QLocale::LongFormat).contains(QLatin1Char('H')); }

// A free name for the kept picture: the time-stamped one, or with " (2)", " (3)" … when that is taken.
std::string KeptName(const std::string& dir, const std::string& stamped) {
  if (!core::FileExists(dir + stamped)) return dir + stamped;
  // Drops the last four characters, so stamped must end in .png; for example, with a.png and a
  // (2).png taken, the result is a (3).png.
  const std::string stem = stamped.substr(0, stamped.size() - 4);
  for (int n = 2;; ++n) {
    const std::string name = dir + stem + " (" + std::to_string(n) + ").png";
    if (!core::FileExists(name)) return name;
  }
}

}  // namespace

TouchPanel::TouchPanel(QWidget* group, QLabel* resolution_label, InputServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), resolution_label_(resolution_label) {
  // The preview and the panel start at the default layout; ShowCapture later refits both to each
  // picture's shape.
  const PreviewLayout start;
  preview_ = Place<PreviewPicture>(group, "屏幕_截取的图像",
                                   QRect(start.left, start.top, start.width, start.height));
  preview_->setStyleSheet("background: rgba(0, 0, 0, 60);");
  panel_ = Place<QWidget>(group, "图片框EX11", QRect(start.panel_left, start.top, 212, start.height));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet("#图片框EX11 { background: rgba(255, 255, 255, 30); }");
  auto* strip = Place<DragStrip>(panel_, "标签EX33", QRect(0, 0, 212, 24));
  strip->setText(U("控制区 (此处可拖动)"));
  strip->setAlignment(Qt::AlignCenter);
  mode_ = Place<QComboBox>(panel_, "组合框EX2", QRect(8, 30, 100, 26));
  mode_->addItems({U("单击"), U("长按"), U("划动")});
  read_out_ = PlaceLabel(panel_, "标签EX29", {}, QRect(112, 30, 96, 26));

  mode_pages_ = Place<QStackedWidget>(panel_, "选择夹_触控模拟_特殊夹", QRect(0, 60, 212, 108));
  auto* tap_page = new QWidget(mode_pages_);
  PlaceLabel(tap_page, nullptr, U("  自动截屏间隔：\r\n(不建议低于400)"), QRect(4, 4, 120, 44));
  interval_box_ = Place<QLineEdit>(tap_page, "编辑框EX9", QRect(128, 12, 76, 28));
  interval_box_->setText("1000");
  auto* press_page = new QWidget(mode_pages_);
  PlaceLabel(press_page, nullptr, U("长按时间(ms):"), QRect(4, 12, 100, 28));
  press_time_box_ = Place<QLineEdit>(press_page, "编辑框EX5", QRect(108, 12, 96, 28));
  press_time_box_->setText("1000");
  auto* swipe_page = new QWidget(mode_pages_);
  swipe_start_ = PlaceLabel(swipe_page, "标签_触摸模拟_划动x1", U(kChooseStart), QRect(4, 0, 204, 24));
  swipe_end_ = PlaceLabel(swipe_page, "标签_触摸模拟_划动x2", U(kChooseEnd), QRect(4, 26, 204, 24));
  PlaceLabel(swipe_page, nullptr, U("持续时间(ms)"), QRect(4, 56, 100, 28));
  swipe_time_box_ = Place<QLineEdit>(swipe_page, "编辑框EX8", QRect(108, 56, 96, 28));
  swipe_time_box_->setText("300");
  // Pages are added in the combo box's order, which TouchModeChanged relies on: page 0 tap, 1 long
  // press, 2 swipe.
  mode_pages_->addWidget(tap_page);
  mode_pages_->addWidget(press_page);
  mode_pages_->addWidget(swipe_page);

  save_button_ = PlaceButton(panel_, "超级按钮EX21", U("截屏并保存"), QRect(8, 172, 196, 32));
  auto_switch_ = shell::PlaceSwitch(panel_, "滑动按钮EX5", U("自动截屏(可能增加占用)"), 8, 216, 148);
  // The timer is a child of the group, not of this object, so the destructor stops it before
  // shutting the worker down.
  timer_ = new QTimer(group);
  timer_->setObjectName(U("时钟2"));

  connect(mode_, &QComboBox::currentIndexChanged, this, &TouchPanel::TouchModeChanged);
  connect(save_button_, &QPushButton::clicked, this, &TouchPanel::SaveScreenshot);
  connect(auto_switch_, &QAbstractButton::clicked, this, &TouchPanel::AutoCaptureSwitch);
  connect(timer_, &QTimer::timeout, this, &TouchPanel::AutoCaptureTick);
  connect(preview_, &PreviewPicture::LeftPressed, this, &TouchPanel::PreviewMouseDown);
  connect(preview_, &PreviewPicture::Moved, this, &TouchPanel::PreviewMouseMove);
}

TouchPanel::~TouchPanel() {
  timer_->stop();
  worker_.Shutdown();
}

void TouchPanel::TouchModeChanged(int) {
  const QString text = mode_->currentText();
  int page = 0;
  if (text == U("长按")) page = 1;
  if (text == U("划动")) page = 2;
  mode_pages_->setCurrentIndex(page);
}

Resolution TouchPanel::PictureSize() const {
  // Once a picture has been shown its own size wins over the label, since the points are scaled to
  // what the user sees.
  if (shown_size_.width > 0 && shown_size_.height > 0) return shown_size_;
  return ParseResolution(S(resolution_label_->text()));
}

DevicePoint TouchPanel::PointAt(QPoint at) const {
  return ToDevicePoint(at.x(), at.y(), preview_->width(), preview_->height(), PictureSize());
}

void TouchPanel::StartCapture(const std::string& serial, bool save) {
  const auto& g = *services_.globals;
  capture_running_ = true;
  if (save) save_button_->setEnabled(false);
  core::CommandRunner* runner = services_.runner;
  const std::string tool_dir = g.ToolDir;
  const std::string run_dir = g.RunDir;
  const core::CancelToken cancel = worker_.Run(
      [runner, tool_dir, serial, run_dir](const core::RunControl& control) {
        return CaptureScreen(*runner, tool_dir, serial, run_dir, control);
      },
      [this, save, serial](CaptureResult result) {
        capture_running_ = false;
        if (save) save_button_->setEnabled(true);
        // An auto capture stopped meanwhile shows nothing: its device is no longer current.
        if (!save && serial != auto_serial_) result.ok = false;
        if (result.ok) ShowCapture(result);
        // Every save ends in KeepScreenshot, which also shows the error box for a failed capture.
        if (save) KeepScreenshot(result);
        emit CaptureFinished(result.ok);
      });
  // Only an auto capture's token is kept, for StopAutoCapture to cancel; a save is never cancelled
  // from here.
  if (!save) auto_capture_cancel_ = cancel;
}

void TouchPanel::ShowCapture(const CaptureResult& result) {
  QPixmap picture;
  // A picture that fails to load as PNG changes nothing, not even shown_size_.
  if (!picture.load(QString::fromStdString(result.path), "PNG")) return;
  // The picture is what the user points at: the preview takes its shape, and its points are scaled to it.
  shown_size_ = {picture.width(), picture.height()};
  const PreviewLayout current{preview_->x(), preview_->y(), preview_->width(), preview_->height(),
                              panel_->x()};
  const PreviewLayout fitted = FitPreview(shown_size_, current);
  // Geometry is set only when the fitted layout differs, leaving the preview alone for pictures of
  // the same shape.
  if (!(fitted == current)) {
    preview_->setGeometry(fitted.left, fitted.top, fitted.width, fitted.height);
    panel_->move(fitted.panel_left, panel_->y());
  }
  preview_->setPixmap(picture);
}

void TouchPanel::KeepScreenshot(const CaptureResult& result) {
  if (!result.ok) {
    services_.ui->MessageBox("截图失败，未保存任何图片。\n" + result.error, "错误", kErrorBox);
    return;
  }
  // The name comes from the local time and the system's clock style; KeptName adds a number when
  // it is taken.
  const std::time_t now = std::time(nullptr);
  const std::tm local = platform::LocalTime(now);
  const std::string dir = ScreenshotDir(services_.globals->RunDir);
  const std::string target = KeptName(dir, ScreenshotFileName(local, Clock24Hour()));
  std::string bytes;
  // The picture just shown is kept: copied from screen.png, which the next capture may replace.
  if (!core::ReadFileBytes(result.path, &bytes) || !core::WriteFileAtomic(target, bytes)) {
    services_.ui->MessageBox("截图已截取，但无法保存到 " + target, "错误", kErrorBox);
    return;
  }
  const core::Globals& globals = *services_.globals;
  services_.ui->ShowTrayNotice({"截图成功",
                                ScreenshotSavedText(globals.RunDir, core::IsInstalled(globals)),
                                {},
                                core::NoticeKind::kInformation,
                                10});
}

void TouchPanel::SaveScreenshot() {
  if (!services_.require_device()) return;
  StartCapture(services_.globals->Current.Serial(), true);
}

void TouchPanel::AutoCaptureSwitch(bool on) {
  // Switching off clears auto_serial_, so the answer of an auto capture still running no longer
  // matches and is not shown.
  if (!on) {
    timer_->stop();
    auto_serial_.clear();
    return;
  }
  // The interval is checked before the device, and either failure unchecks the switch the user
  // just turned on.
  const std::optional<int> interval = ParseBoxNumber(S(interval_box_->text()), kMinInterval, kMaxInterval);
  if (!interval) {
    timer_->stop();
    auto_switch_->setChecked(false);
    services_.ui->MessageBox("自动截屏间隔须为" + std::to_string(kMinInterval) + "到" +
                                 std::to_string(kMaxInterval) + "之间的整数（毫秒）。",
                             "错误", kErrorBox);
    return;
  }
  if (!services_.require_device()) {
    auto_switch_->setChecked(false);
    return;
  }
  // The device is fixed here: ticks capture this serial, and a later change of the current device
  // stops auto capture instead of following it.
  auto_serial_ = services_.globals->Current.Serial();
  timer_->start(*interval);
}

void TouchPanel::AutoCaptureTick() {
  // The change signal may still be on its way: a tick never captures another device meanwhile.
  if (!AutoCaptureDeviceCurrent()) {
    StopAutoCapture();
    return;
  }
  // Ticks that come while a capture runs are dropped, not queued, so a slow device gets fewer
  // captures than the interval gives.
  if (capture_running_) {
    emit AutoCaptureSkipped();
    return;
  }
  StartCapture(auto_serial_, false);
}

void TouchPanel::DeviceChanged() {
  // Stops only while auto capture is on and its device is no longer current or ready.
  if (!auto_serial_.empty() && !AutoCaptureDeviceCurrent()) StopAutoCapture();
}

bool TouchPanel::AutoCaptureDeviceCurrent() const {
  const core::DeviceChoice current = services_.globals->Current.Get();
  return !auto_serial_.empty() && current.serial == auto_serial_ && current.ready();
}

void TouchPanel::StopAutoCapture() {
  // The old serial is taken out first so the message can still name it after auto_serial_ is
  // cleared.
  const std::string serial = std::exchange(auto_serial_, {});
  timer_->stop();
  auto_switch_->setChecked(false);
  // Cancels the last auto capture's job; its answer, if any, is not shown since auto_serial_ no
  // longer matches.
  auto_capture_cancel_.Cancel();
  const std::string current = services_.globals->Current.Serial();
  // With no current device, or the same one no longer ready, the message names only the stopped
  // device; otherwise it names the new one as well.
  const std::string text = current.empty() || current == serial
                               ? "设备 " + serial + " 已断开，自动截屏已停止。"
                               : "当前设备已换为 " + current + "，设备 " + serial + " 的自动截屏已停止。";
  services_.ui->ShowTrayNotice({"提示", text, {}, core::NoticeKind::kWarning, 10});
}

void TouchPanel::PreviewMouseMove(QPoint at) {
  const DevicePoint point = PointAt(at);
  read_out_->setText(point == DevicePoint{} ? QString() : QString::fromStdString(PointText(point)));
}

void TouchPanel::PreviewMouseDown(QPoint at) {
  const auto& g = *services_.globals;
  const DevicePoint point = PointAt(at);
  const QString mode = mode_->currentText();
  // The first swipe click only records the start point, with no device check and nothing sent.
  if (mode == U("划动") && swipe_start_->text() == U(kChooseStart)) {
    swipe_start_->setText(QString::fromStdString(PointText(point)));
    swipe_end_->setText(U(kChooseEnd));
    return;
  }
  if (!services_.require_device()) return;
  const std::string serial = g.Current.Serial();
  if (mode == U("长按") || mode == U("划动")) {
    QLineEdit* box = mode == U("长按") ? press_time_box_ : swipe_time_box_;
    // The long press and the swipe both need a time from 1 to kMaxPressTime ms; a bad value leaves
    // a chosen swipe start in place.
    const std::optional<int> time = ParseBoxNumber(S(box->text()), 1, kMaxPressTime);
    if (!time) {
      services_.ui->MessageBox("时间须为1到" + std::to_string(kMaxPressTime) + "之间的整数（毫秒）。", "错误",
                               kErrorBox);
      return;
    }
    if (mode == U("长按")) {
      const std::string x = std::to_string(point.x);
      const std::string y = std::to_string(point.y);
      // A long press is a swipe that starts and ends at the same point, lasting the given time.
      SendTouch(core::AdbSwipe(g.ToolDir, serial, x, y, x, y, std::to_string(*time)));
      return;
    }
    swipe_end_->setText(QString::fromStdString(PointText(point)));
    // The swipe's ends are read back from the label texts split into words, and the start label is
    // reset for the next swipe before sending.
    const PointWords from = SplitPointText(S(swipe_start_->text()));
    const PointWords to = SplitPointText(S(swipe_end_->text()));
    swipe_start_->setText(U(kChooseStart));
    SendTouch(core::AdbSwipe(g.ToolDir, serial, from.x, from.y, to.x, to.y, std::to_string(*time)));
    return;
  }
  SendTouch(core::AdbTap(g.ToolDir, serial, point.x, point.y));
}

void TouchPanel::SendTouch(const core::Command& command) {
  // The preview ignores clicks until adb answers; TouchSent is emitted whether or not the command
  // started.
  preview_->setEnabled(false);
  core::CommandRunner* runner = services_.runner;
  worker_.Run(
      [runner, command](const core::RunControl& control) { return runner->Run(command, control).started(); },
      [this](bool) {
        preview_->setEnabled(true);
        emit TouchSent();
      });
}

}  // namespace bw::input::ui
