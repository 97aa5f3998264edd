/*
 * Builds the information tab's device box and status gauges and runs their loads as background
 * jobs. LoadDeviceInfo and CurrentDeviceChanged share busy_, load_serial_, shown_serial_,
 * left_serial_ and load_generation_. Each load takes a new generation number, and its early text
 * and final result are applied only while that number and its serial still match, so a superseded
 * load's output is dropped. Screen facts, watch mode and unreadable-device news leave through
 * facts_. RefreshSystemStatus runs on its own status_busy_ flag, and the status button is enabled
 * only while neither kind of run is going.
 */
#include "device/ui/device_info_page.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <chrono>

#include "core/user_interaction.h"
#include "shell/main_window_widgets.h"

namespace bw::device::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }
QString U(const std::string& text) { return QString::fromStdString(text); }

// dumpsys meminfo takes seconds on a busy phone; a device that stops answering must not hold the page.
constexpr std::chrono::seconds kLoadDeadline{60};
// How long the copy notice stays up, in seconds.
constexpr int kNoticeSeconds = 10;
// The vertical step between gauge rows: row 2 starts at 24 + 2 × 70 = 164.
constexpr int kGaugeRow = 70;

}  // namespace

DeviceInfoPage::DeviceInfoPage(QWidget* tab, const shell::AreaContext& context, shell::DeviceFacts& facts,
                               std::function<bool()> require_device, QObject* parent)
    : QObject(parent),
      context_(context),
      facts_(facts),
      require_device_(std::move(require_device)),
      jobs_(this, kLoadDeadline) {
  auto* info_group = Place<QGroupBox>(tab, "分组框_设备信息", QRect(16, 48, 330, 348));
  info_group->setTitle(U("设备信息"));
  box_ = Place<QPlainTextEdit>(info_group, "编辑框_设备信息", QRect(8, 24, 314, 276));
  box_->setReadOnly(true);
  // Before any load, the box shows the idle text for whatever device is current.
  box_->setPlainText(U(IdleInfoText(context_.globals->Current.Get())));
  // The filter is on the viewport because a scroll area's mouse events arrive there, not on the
  // edit itself.
  box_->viewport()->installEventFilter(this);
  refresh_ = PlaceButton(info_group, "超级按钮EX6", U("刷新"), QRect(8, 308, 100, 30));
  connect(refresh_, &QPushButton::clicked, this, [this] {
    // When a guard is given and it refuses, nothing loads.
    if (require_device_ && !require_device_()) return;
    LoadDeviceInfo();
  });

  auto* status_group = Place<QGroupBox>(tab, "分组框_系统状态查看", QRect(356, 48, 284, 348));
  status_group->setTitle(U("系统状态"));
  cpu_ = PlaceGauge(status_group, 0, "进度条EX1", "标签EX18", "CPU：", "标签_占用_CPU");
  ram_ = PlaceGauge(status_group, 1, "进度条EX2", "标签EX22", "RAM：", "标签_占用_RAM");
  storage_ = PlaceGauge(status_group, 2, "进度条EX3", "标签EX34", "存储：", "标签_占用_存储");
  battery_ = PlaceGauge(status_group, 3, "进度条EX4", "标签EX35", "电池：", "标签_占用_电池");
  status_refresh_ = PlaceButton(status_group, "超级按钮EX19", U("刷新"), QRect(12, 308, 100, 30));
  connect(status_refresh_, &QPushButton::clicked, this, &DeviceInfoPage::RefreshSystemStatus);
  // Without a device signal, the page does not follow current-device changes by itself.
  if (context_.device != nullptr)
    connect(context_.device, &shell::CurrentDeviceSignal::changed, this,
            &DeviceInfoPage::CurrentDeviceChanged);
}

// Joining the jobs here keeps any result callback from running on a page that is being destroyed.
DeviceInfoPage::~DeviceInfoPage() { jobs_.Shutdown(); }

DeviceInfoPage::GaugeControls DeviceInfoPage::PlaceGauge(QWidget* group, int row, const char* bar,
                                                         const char* caption, const char* caption_text,
                                                         const char* label) {
  // Row 3's top is 234 and its bar ends at 278, clear of the refresh button at 308.
  const int top = 24 + row * kGaugeRow;
  GaugeControls gauge;
  gauge.caption_text = U(caption_text);
  gauge.caption = PlaceLabel(group, caption, gauge.caption_text, QRect(12, top, 190, 24));
  gauge.label = PlaceLabel(group, label, U("0%"), QRect(204, top, 68, 24));
  gauge.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gauge.bar = Place<QProgressBar>(group, bar, QRect(12, top + 28, 260, 16));
  gauge.bar->setRange(0, 100);
  gauge.bar->setValue(0);
  gauge.bar->setTextVisible(false);
  return gauge;
}

void DeviceInfoPage::LoadDeviceInfo() {
  const core::DeviceChoice current = context_.globals->Current.Get();
  const std::string serial = current.serial;
  // A repeated request for the device already loading is ignored.
  if (busy_ && serial == load_serial_) return;
  if (!serial.empty() && !current.ready()) {
    // It cannot answer: the box says why instead of quoting adb. It loads once the device is ready.
    if (busy_) {
      // Cancelling alone is not enough: the generation bump makes any already-queued text or
      // result drop, and EndLoad re-enables the buttons.
      load_cancel_.Cancel();
      ++load_generation_;
      EndLoad();
    }
    ShowNoDevice();
    // Remembered so that CurrentDeviceChanged loads it once it becomes ready.
    left_serial_ = serial;
    // Emitted even though nothing was read, so anyone waiting sees the request end.
    emit InformationLoaded();
    return;
  }
  // The latest request wins: the other device's load ends now and its result is dropped.
  if (busy_) load_cancel_.Cancel();
  busy_ = true;
  load_serial_ = serial;
  // Both callbacks capture this number and compare it against load_generation_ when they run.
  const int generation = ++load_generation_;
  refresh_->setEnabled(false);
  status_refresh_->setEnabled(false);
  box_->setPlainText(U(kDeviceInfoLoadingText));
  // Until text arrives the box belongs to no device, so CopyDeviceInfo falls back to the current
  // serial.
  shown_serial_.clear();
  left_serial_.clear();
  // Taken on the UI thread, so the worker uses copies rather than reading the context.
  const std::string tool_dir = context_.tool_dir();
  core::CommandRunner* runner = context_.runner;
  load_cancel_ = jobs_.Run(
      [this, runner, tool_dir, serial, generation](const core::RunControl& control) {
        // The text goes up as soon as it is read; the gauges follow with the result. The jobs are joined
        // before the page goes, and a queued call dies with it.
        const auto on_text = [this, serial, generation](const DeviceInfo& partial) {
          // This runs on the worker; the queued call runs the lambda on the page's thread.
          QMetaObject::invokeMethod(
              this,
              [this, serial, generation, partial] {
                // Checked when the queued call runs, not when it is posted, because a newer load
                // or choice may come in between.
                if (generation == load_generation_ && serial == context_.globals->Current.Serial())
                  ShowText(serial, partial);
              },
              Qt::QueuedConnection);
        };
        return device::LoadDeviceInfo(*runner, tool_dir, serial, control, on_text);
      },
      [this, serial, generation](DeviceInfo info) {
        // A superseded result changes nothing, not even busy_, which now belongs to the newer
        // load.
        if (generation != load_generation_) return;
        EndLoad();
        if (serial != context_.globals->Current.Serial()) {
          // Read from a device that is no longer current: it would stand under the current one's name.
          ShowNoDevice();
          // This starts a fresh load of the current device only if it can answer; otherwise the
          // idle text stays.
          if (context_.globals->Current.Get().ready()) LoadDeviceInfo();
          return;
        }
        // A cancelled result shows nothing, but InformationLoaded is still emitted.
        if (info.problem != InfoProblem::kCancelled) {
          if (!info.screen) ShowText(serial, info);  // otherwise shown already, as soon as it was read
          if (info.status.read) ShowStatus(info.status);
          // Any problem other than kNone tells the other tabs that this device could not be read.
          if (info.problem != InfoProblem::kNone) ClearAppLists();
        }
        emit InformationLoaded();
      });
}

void DeviceInfoPage::CurrentDeviceChanged() {
  const core::DeviceChoice current = context_.globals->Current.Get();
  if (busy_) {
    if (load_serial_ == current.serial) return;
    // The current device is ready: LoadDeviceInfo itself cancels the running load of the other
    // device.
    if (current.ready()) {
      LoadDeviceInfo();
      return;
    }
    load_cancel_.Cancel();
    ++load_generation_;
    EndLoad();
    ShowNoDevice();
    // An empty serial means no device is chosen, so there is nothing to reload later.
    if (!current.serial.empty()) left_serial_ = current.serial;
    return;
  }
  // The box describes a device that is no longer current: it is remembered and the box goes back
  // to the idle text.
  if (!shown_serial_.empty() && shown_serial_ != current.serial) {
    left_serial_ = shown_serial_;
    ShowNoDevice();
    return;
  }
  // The box already describes the current device.
  if (!shown_serial_.empty()) return;
  // The device the box described (or could not yet describe) is current and ready: the box describes it.
  if (current.ready() && current.serial == left_serial_) {
    LoadDeviceInfo();
    return;
  }
  // Otherwise the box says what the current device's state allows.
  ShowNoDevice();
  // A chosen device that cannot answer yet is remembered, so it loads once it is ready.
  if (!current.serial.empty() && !current.ready()) left_serial_ = current.serial;
}

void DeviceInfoPage::EndLoad() {
  busy_ = false;
  load_serial_.clear();
  refresh_->setEnabled(true);
  // The status button stays off while a status refresh is still running.
  status_refresh_->setEnabled(!status_busy_);
}

void DeviceInfoPage::ShowNoDevice() {
  box_->setPlainText(U(IdleInfoText(context_.globals->Current.Get())));
  shown_serial_.clear();
  for (const GaugeControls* gauge : {&cpu_, &ram_, &storage_, &battery_}) {
    gauge->bar->setValue(0);
    gauge->caption->setText(gauge->caption_text);
    gauge->label->setText(U("0%"));
  }
}

void DeviceInfoPage::ShowText(const std::string& serial, const DeviceInfo& info) {
  box_->setPlainText(U(info.text));
  shown_serial_ = serial;
  if (info.screen) {
    ShowScreen(*info.screen);
    SetWatchMode(info.watch_mode);
  }
}

void DeviceInfoPage::ShowStatus(const SystemStatus& status) {
  // The CPU gauge is optional: without a reading it keeps its previous values, while the other
  // three are always set.
  if (status.cpu) {
    cpu_.bar->setValue(status.cpu->percent);
    cpu_.caption->setText(U(status.cpu->caption));
    cpu_.label->setText(U(status.cpu->label));
  }
  const std::pair<const GaugeControls*, const Gauge*> others[] = {
      {&ram_, &status.ram}, {&storage_, &status.storage}, {&battery_, &status.battery}};
  for (const auto& [controls, gauge] : others) {
    controls->bar->setValue(gauge->percent);
    controls->caption->setText(U(gauge->caption));
    controls->label->setText(U(gauge->label));
  }
}

void DeviceInfoPage::ShowScreen(const ScreenFacts& screen) {
  shell::ScreenReading reading;
  reading.resolution = screen.resolution;
  reading.current_dpi = screen.current_dpi;
  reading.default_dpi = screen.default_dpi;
  reading.slider_minimum = screen.slider_minimum;
  reading.slider_maximum = screen.slider_maximum;
  reading.slider_position = screen.slider_position;
  emit facts_.screenRead(reading);
}

void DeviceInfoPage::SetWatchMode(bool on) {
  watch_mode_ = on;
  emit facts_.watchModeChanged(on);
  // The message box appears only when watch mode is on, once for every load that reports it.
  if (!on) return;
  context_.ui->MessageBox(
      "已自动进入华为watch模式！请确保电量充足，安装软件中途断电可能导致不可预料的后果！\n注意：Bridgewick不"
      "会受理因操"
      "作不当导致的设备损坏。",
      "", core::mb::kIconInformation);
}

void DeviceInfoPage::ClearAppLists() { emit facts_.deviceUnreadable(); }

void DeviceInfoPage::RefreshSystemStatus() {
  // While a load runs, this is ignored, because the load brings its own gauges.
  if (busy_ || status_busy_) return;
  const std::string serial = context_.globals->Current.Serial();
  if (serial.empty()) return;
  status_busy_ = true;
  status_refresh_->setEnabled(false);
  const std::string tool_dir = context_.tool_dir();
  // The memory size is taken from whatever text the box shows at this moment.
  const std::string memory_size = MemorySizeOfText(box_->toPlainText().toStdString());
  core::CommandRunner* runner = context_.runner;
  // The token is not kept, so LoadDeviceInfo never cancels a status refresh.
  jobs_.Run(
      [runner, tool_dir, serial, memory_size](const core::RunControl& control) {
        return device::RefreshSystemStatus(*runner, tool_dir, serial, memory_size, control);
      },
      [this, serial](SystemStatus status) {
        // The gauges are set only for a reading of the still-current device, but the flag and
        // button are reset either way.
        if (status.read && serial == context_.globals->Current.Serial()) ShowStatus(status);
        status_busy_ = false;
        // The button stays off if a load started while the refresh was running.
        status_refresh_->setEnabled(!busy_);
        emit StatusRefreshed();
      });
}

void DeviceInfoPage::CopyDeviceInfo() {
  // The text goes with the device it was read from.
  const std::string serial = shown_serial_.empty() ? context_.globals->Current.Serial() : shown_serial_;
  context_.ui->SetClipboardText(DeviceInfoClipboardText(serial, box_->toPlainText().toStdString()));
  context_.ui->ShowTrayNotice(
      {"提示", "已复制到剪贴板！", {}, core::NoticeKind::kInformation, kNoticeSeconds});
}

bool DeviceInfoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    CopyDeviceInfo();
    // Returning true stops the double click here, so it only copies and goes no further.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace bw::device::ui
