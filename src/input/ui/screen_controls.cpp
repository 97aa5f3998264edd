/*
 * Drives the screen group: it reads the current device's resolution and densities with wm size and
 * wm density, and changes or resets them. Every command runs on worker_ through RunWm or
 * ReloadScreenInfo, and the done callbacks update the widgets on the UI thread. loaded_serial_
 * records which device the labels belong to; the tab's Show event and DeviceChanged compare it
 * with the current serial to decide whether to reload, and reload_generation_ lets only the latest
 * reading reach the labels.
 */
#include "input/ui/screen_controls.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "core/adb_commands.h"
#include "input/input_commands.h"
#include "input/screen_info.h"
#include "shell/main_window_widgets.h"

namespace bw::input::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }
QString U(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

constexpr unsigned kInfoBox = core::mb::kOk | core::mb::kIconInformation;
constexpr unsigned kErrorBox = core::mb::kOk | core::mb::kIconError;

// What a wm change job hands back: whether adb started, and its output, or the runner's error text
// when it did not.
struct WmAnswer {
  bool started = false;
  std::string output;
};

// Wraps the parsed values so the worker's done callback gets one value from the two reads.
struct ScreenReading {
  ScreenInfo info;
};

}  // namespace

// Writes the given strings as they are; the label shows the slider's value after setValue, which
// QSlider clamps into the new range.
void ScreenControls::ShowScreenReading(const shell::ScreenReading& screen) {
  resolution_->setText(QString::fromStdString(screen.resolution));
  default_dpi_->setText(QString::fromStdString(screen.default_dpi));
  current_dpi_->setText(QString::fromStdString(screen.current_dpi));
  slider_->setRange(screen.slider_minimum, screen.slider_maximum);
  slider_->setValue(screen.slider_position);
  density_label_->setText(U("修改后DPI：") + QString::number(slider_->value()));
}

ScreenControls::ScreenControls(QWidget* tab, InputServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), tab_(tab) {
  tab->installEventFilter(this);
  PlaceLabel(tab, nullptr, U("分辨率："), QRect(20, 46, 56, 28));
  resolution_ = PlaceLabel(tab, "标签_屏幕_当前分辨率", {}, QRect(76, 46, 92, 28));
  PlaceLabel(tab, nullptr, U("当前DPI："), QRect(172, 46, 64, 28));
  current_dpi_ = PlaceLabel(tab, "标签_屏幕_当前DPI", {}, QRect(236, 46, 44, 28));
  PlaceLabel(tab, nullptr, U("默认DPI："), QRect(284, 46, 64, 28));
  default_dpi_ = PlaceLabel(tab, "标签_屏幕_默认DPI", {}, QRect(348, 46, 44, 28));
  slider_ = Place<QSlider>(tab, "滑块条EX1", QRect(396, 48, 180, 24));
  slider_->setOrientation(Qt::Horizontal);
  slider_->setRange(50, 200);
  density_box_ = Place<QLineEdit>(tab, "编辑框EX4", QRect(584, 46, 60, 28));

  density_label_ = PlaceLabel(tab, "标签EX1", U("修改后DPI："), QRect(20, 80, 110, 28));
  density_button_ = PlaceButton(tab, "按钮EX1", U("修改DPI"), QRect(132, 80, 76, 28));
  density_reset_ = PlaceButton(tab, "按钮EX2", U("恢复默认"), QRect(212, 80, 76, 28));
  width_box_ = Place<QLineEdit>(tab, "编辑框EX1", QRect(304, 80, 60, 28));
  PlaceLabel(tab, nullptr, U("x"), QRect(368, 80, 12, 28));
  height_box_ = Place<QLineEdit>(tab, "编辑框EX2", QRect(382, 80, 60, 28));
  size_button_ = PlaceButton(tab, "按钮EX7", U("修改分辨率"), QRect(448, 80, 100, 28));
  size_reset_ = PlaceButton(tab, "按钮EX6", U("恢复默认"), QRect(552, 80, 92, 28));

  // Moving the slider writes its value into density_box_, which ChangeDensity reads; the box can
  // also be typed into directly.
  connect(slider_, &QSlider::valueChanged, this, &ScreenControls::SliderMoved);
  connect(density_button_, &QPushButton::clicked, this, &ScreenControls::ChangeDensity);
  connect(size_button_, &QPushButton::clicked, this, &ScreenControls::ChangeSize);
  // Both resets reload the labels afterwards, since the device's values change.
  connect(density_reset_, &QPushButton::clicked, this, [this] {
    if (!services_.require_device()) return;
    const auto& g = *services_.globals;
    RunWm(density_reset_, core::AdbResetWmDensity(g.ToolDir, g.Current.Serial()),
          "已恢复默认，部分设备需重启生效。", true);
  });
  connect(size_reset_, &QPushButton::clicked, this, [this] {
    if (!services_.require_device()) return;
    const auto& g = *services_.globals;
    RunWm(size_reset_, core::AdbResetWmSize(g.ToolDir, g.Current.Serial()),
          "已恢复默认，部分设备需重启生效。", true);
  });
}

ScreenControls::~ScreenControls() { worker_.Shutdown(); }

void ScreenControls::SliderMoved(int position) {
  density_box_->setText(QString::number(position));
  density_label_->setText(U("修改后DPI：") + QString::number(position));
}

void ScreenControls::ChangeDensity() {
  if (!services_.require_device()) return;
  // The box text, not the slider, decides: anything that is not an integer from kMinDensity to
  // kMaxDensity is refused before any command runs.
  const std::optional<int> density = ParseBoxNumber(S(density_box_->text()), kMinDensity, kMaxDensity);
  if (!density) {
    services_.ui->MessageBox("DPI须为" + std::to_string(kMinDensity) + "到" + std::to_string(kMaxDensity) +
                                 "之间的整数，未作修改。",
                             "错误", kErrorBox);
    return;
  }
  const auto& g = *services_.globals;
  RunWm(density_button_, core::AdbSetWmDensity(g.ToolDir, g.Current.Serial(), std::to_string(*density)),
        "修改成功，部分设备需重启生效。", true);
}

void ScreenControls::ChangeSize() {
  if (!services_.require_device()) return;
  const std::optional<int> width = ParseBoxNumber(S(width_box_->text()), kMinScreenSide, kMaxScreenSide);
  const std::optional<int> height = ParseBoxNumber(S(height_box_->text()), kMinScreenSide, kMaxScreenSide);
  if (!width || !height) {
    services_.ui->MessageBox("宽和高须为" + std::to_string(kMinScreenSide) + "到" +
                                 std::to_string(kMaxScreenSide) + "之间的整数，未作修改。",
                             "错误", kErrorBox);
    return;
  }
  // The resolution change needs an OK on a warning box; any other answer cancels with an
  // information box.
  const core::MsgAnswer answer = services_.ui->MessageBox(
      "您正在尝试更改设备的屏幕分辨率。\r\n一般情况下，调整DPI即可更改显示大小。\r\n随意调整屏幕分辨率可能导"
      "致您的设备「变砖」。\r\n确定要尝试吗？",
      "危险操作", core::mb::kOkCancel | core::mb::kIconWarning);
  if (answer != core::MsgAnswer::kOk) {
    services_.ui->MessageBox("操作已被用户取消。", "提示", kInfoBox);
    return;
  }
  const auto& g = *services_.globals;
  // Passes reload false, so the labels keep the old resolution after a resolution change until the
  // next reading.
  RunWm(size_button_,
        core::AdbSetWmSize(g.ToolDir, g.Current.Serial(), std::to_string(*width), std::to_string(*height)),
        "修改成功，部分设备需重启生效。", false);
}

void ScreenControls::RunWm(QPushButton* button, const core::Command& command, const char* done_text,
                           bool reload) {
  button->setEnabled(false);
  core::CommandRunner* runner = services_.runner;
  worker_.Run(
      [runner, command](const core::RunControl& control) {
        const core::CommandResult result = runner->Run(command, control);
        return WmAnswer{result.started(), result.started() ? result.output : result.error};
      },
      [this, button, done_text, reload](WmAnswer answer) {
        button->setEnabled(true);
        // A started command can still have failed; WmFailed checks its output, and either failure
        // shows that output without reloading.
        if (!answer.started || WmFailed(answer.output)) {
          services_.ui->MessageBox("修改失败：\n" + answer.output, "错误", kErrorBox);
          return;
        }
        services_.ui->MessageBox(done_text, "提示", kInfoBox);
        if (reload) ReloadScreenInfo();
      });
}

bool ScreenControls::eventFilter(QObject* watched, QEvent* event) {
  // Only a Show of the tab for a serial other than loaded_serial_ reloads, so coming back to the
  // tab for the same device reads nothing.
  if (watched == tab_ && event->type() == QEvent::Show &&
      services_.globals->Current.Serial() != loaded_serial_) {
    ReloadScreenInfo();
  }
  return QObject::eventFilter(watched, event);
}

void ScreenControls::DeviceChanged() {
  if (services_.globals->Current.Serial() == loaded_serial_) return;
  // Clearing loaded_serial_ makes the next Show reload even when the tab is hidden now.
  loaded_serial_.clear();
  if (tab_->isVisible()) ReloadScreenInfo();
}

void ScreenControls::ReloadScreenInfo() {
  const auto& g = *services_.globals;
  const std::string serial = g.Current.Serial();
  // With no current device nothing is read and loaded_serial_ keeps its old value.
  if (serial.empty()) return;
  // Set before the read ends, so a Show while it runs does not start a second read of the same
  // device.
  loaded_serial_ = serial;
  // Example: reloads 3 and 4 start back to back; the answer of 3 arrives with generation 3 while
  // reload_generation_ is 4 and is dropped, and only 4 fills the labels.
  const int generation = ++reload_generation_;
  emit ScreenInfoRequested();
  core::CommandRunner* runner = services_.runner;
  const core::Command size = core::AdbWmSize(g.ToolDir, serial);
  const core::Command density = core::AdbWmDensity(g.ToolDir, serial);
  worker_.Run(
      [runner, size, density](const core::RunControl& control) {
        // The two reads run one after the other, and only their output text goes to
        // ParseScreenInfo; their error text is not used.
        const std::string size_text = runner->Run(size, control).output;
        return ScreenReading{ParseScreenInfo(size_text, runner->Run(density, control).output)};
      },
      [this, generation](ScreenReading reading) {
        if (generation != reload_generation_) return;  // a newer reading is on its way
        resolution_->setText(U(reading.info.resolution));
        current_dpi_->setText(U(reading.info.current_dpi));
        default_dpi_->setText(U(reading.info.default_dpi));
        const SliderRange range = DensitySliderRange(reading.info.current_dpi);
        slider_->setRange(range.minimum, range.maximum);
        slider_->setValue(range.position);
        // Called directly because setValue emits valueChanged only when the value changes, and the
        // box and label must follow even then.
        SliderMoved(slider_->value());
        emit ScreenInfoLoaded();
      });
}

}  // namespace bw::input::ui
