/*
 * Builds the wireless form on the given panel and turns its clicks into WirelessConnector calls.
 * PairOrConnect reads the three boxes through ReadWirelessForm and either reports the error or
 * starts a connect or a pair. EnableTcpip takes the current device from globals_, and the WSA and
 * start-up paths connect a fixed or stored address. The connector's BusyChanged signal enables or
 * disables each button in busy_buttons_ while a run is under way.
 */
#include "device/ui/wireless_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/user_interaction.h"
#include "shell/main_window_widgets.h"

namespace bw::device::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr char kTutorial[] =
    "有线开启：用USB连接设备并在设备页面选中它，点击“开启无线调试”，拔掉数据线后在上方填写设备的局域网IP"
    "（设置→关于手机→状态信息），端口号留空即为5555。\n"
    "安卓11及以上：在开发者选项中打开“无线调试”，点“使用配对码配对设备”，把弹窗中的IP、端口号和六位配对码填入"
    "上方并点击“尝试无线连接”；配对成功后，再填入“无线调试”页面上显示的IP和端口号（与配对端口不同），"
    "配对码留空，点击“尝试无线连接”。\n"
    "电脑与设备须在同一局域网内。";

}  // namespace

WirelessPage::WirelessPage(QWidget* window, QWidget* a7, core::Globals& globals, core::UserInteraction& ui,
                           core::CommandRunner& runner, WirelessPageHooks hooks, QObject* parent)
    : QObject(parent),
      connector_(window, globals, ui, runner, this),
      hooks_(std::move(hooks)),
      globals_(globals),
      ui_(ui) {
  Build(a7);
  // The lambda reads busy_buttons_ at each signal, so buttons added later through DisableWhileBusy
  // follow the busy state too.
  connect(&connector_, &WirelessConnector::BusyChanged, this, [this](bool busy) {
    for (QPushButton* button : busy_buttons_) button->setEnabled(!busy);
  });
}

void WirelessPage::Build(QWidget* a7) {
  auto* captions = PlaceLabel(a7, "标签_局域网IP", {}, QRect(24, 12, 560, 24));
  captions->setText(
      U("<table><tr><td width=240>局域网IP：</td><td width=136>端口号：</td>"
        "<td>配对码(安卓11+)：</td></tr></table>"));
  ip_ = Place<QLineEdit>(a7, "编辑框_IP地址框", QRect(24, 40, 224, 30));
  ip_->setPlaceholderText(U("192.168.1.5"));
  port_ = Place<QLineEdit>(a7, "端口号框", QRect(264, 40, 120, 30));
  port_->setPlaceholderText(U("5555"));
  code_ = Place<QLineEdit>(a7, "编辑框_配对码", QRect(400, 40, 150, 30));
  code_->setPlaceholderText(U("六位数字"));
  auto* go = PlaceButton(a7, "按钮_尝试无线连接", U("尝试无线连接"), QRect(568, 38, 200, 34));
  connect(go, &QPushButton::clicked, this, &WirelessPage::PairOrConnect);
  auto* tcpip = PlaceButton(a7, "超级按钮_开启无线调试", U("开启无线调试(USB设备)"), QRect(568, 80, 200, 34));
  connect(tcpip, &QPushButton::clicked, this, &WirelessPage::EnableTcpip);
  busy_buttons_ = {go, tcpip};
  auto* tutorial = Place<QGroupBox>(a7, "分组框_教程", QRect(24, 124, 744, 176));
  tutorial->setTitle(U("教程"));
  auto* text = new QLabel(U(kTutorial), tutorial);
  text->setWordWrap(true);
  text->setGeometry(12, 24, 720, 144);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Sets the state at once, so a button registered during a run starts disabled instead of waiting
// for the next BusyChanged.
void WirelessPage::DisableWhileBusy(QPushButton* button) {
  busy_buttons_.push_back(button);
  button->setEnabled(!connector_.busy());
}

void WirelessPage::PairOrConnect() {
  const WirelessRequest request =
      ReadWirelessForm(ip_->text().toStdString(), port_->text().toStdString(), code_->text().toStdString());
  switch (request.kind) {
    case WirelessRequest::Kind::kInvalid:
      ui_.MessageBox(request.error, "错误", core::mb::kIconError);
      return;
    case WirelessRequest::Kind::kConnect:
      // The device list is refreshed after every outcome, failures and cancelled runs included.
      connector_.ConnectNetworkDevice(request.address.ToString(), {}, [this](ConnectOutcome) {
        if (hooks_.refresh_device_list) hooks_.refresh_device_list();
      });
      return;
    case WirelessRequest::Kind::kPair:
      connector_.Pair(request.address, request.code, [this](PairOutcome outcome) {
        // After a successful pair the port and code boxes are emptied, so the next click, having
        // no code, is a connect; the debugging port differs from the pairing port, and a blank
        // port box means 5555.
        if (outcome == PairOutcome::kPaired) {
          port_->clear();
          code_->clear();
        }
        if (hooks_.refresh_device_list) hooks_.refresh_device_list();
      });
      return;
  }
}

void WirelessPage::EnableTcpip() {
  // Without a require_device hook the guard is skipped and only the check below applies.
  if (hooks_.require_device && !hooks_.require_device()) return;
  const core::DeviceChoice device = globals_.Current.Get();
  // The guard has passed; a device gone since then must not turn an empty serial into "any device".
  if (device.serial.empty() || device.fastboot) return;
  connector_.EnableTcpip(device.serial);
}

void WirelessPage::ConnectWsaButton() {
  // The user is told first, then the fixed local address is connected with the default style, so
  // the progress window and outcome boxes still appear.
  ui_.MessageBox(kNoWsaText, "提示", core::mb::kIconInformation);
  connector_.ConnectNetworkDevice(kEmulatorAddress);
}

void WirelessPage::AutoConnectAtStart(const std::string& value, shell::SlideSwitch* wsa_switch) {
  // An empty value counts as "NONE".
  if (value == "NONE" || value.empty()) return;
  if (wsa_switch != nullptr) wsa_switch->setChecked(value == "WSA");
  // Any other value goes to ConnectNetworkDevice as typed; it parses the value and shows an error
  // box for a bad address. "WSA" becomes the emulator address without ConnectWsaButton's message.
  connector_.ConnectNetworkDevice(value == "WSA" ? std::string(kEmulatorAddress) : value);
}

}  // namespace bw::device::ui
