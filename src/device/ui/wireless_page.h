// The wireless page's connection form (IP, port and pairing-code boxes, the connect button, the wireless
// debugging button and the tutorial), the devices page's WSA button, and the connection made at start.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "device/ui/wireless_connect.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace bw::shell {
class SlideSwitch;
}

namespace bw::device::ui {

struct WirelessPageHooks {
  // The device guard; true when a device that can answer is current.
  std::function<bool()> require_device;
  // Starts a refresh of the device list.
  std::function<void()> refresh_device_list;
};

class WirelessPage : public QObject {
  Q_OBJECT

 public:
  // Builds the form into the panel A7 (above its AutoConnect group). window parents the progress window.
  WirelessPage(QWidget* window, QWidget* a7, core::Globals& globals, core::UserInteraction& ui,
               core::CommandRunner& runner, WirelessPageHooks hooks, QObject* parent = nullptr);

  // The handler of 按钮_尝试无线连接: connect (no code) or pair (with one), after checking the three boxes.
  void PairOrConnect();
  // The handler of 超级按钮_开启无线调试: the device guard, then "adb -s serial tcpip 5555".
  void EnableTcpip();
  // The handler of 一键连接WSA: the subsystem does not exist here, so the local emulator is connected.
  void ConnectWsaButton();
  // The AutoConnect setting: "NONE" nothing, "WSA" the emulator without a message, else that address.
  // Sets the WSA switch as the value says. Call it once the main window is shown.
  void AutoConnectAtStart(const std::string& value, shell::SlideSwitch* wsa_switch);
  // Buttons disabled while a connection runs.
  void DisableWhileBusy(QPushButton* button);

  WirelessConnector& connector() { return connector_; }

 private:
  void Build(QWidget* a7);

  WirelessConnector connector_;
  WirelessPageHooks hooks_;
  core::Globals& globals_;
  core::UserInteraction& ui_;
  QLineEdit* ip_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* code_ = nullptr;
  std::vector<QPushButton*> busy_buttons_;
};

}  // namespace bw::device::ui
