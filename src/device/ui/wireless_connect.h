// Connecting network devices with adb: "adb connect" with the progress window and its three outcomes,
// "adb pair", and "adb tcpip 5555" for the current USB device. adb runs on a worker thread; every box is
// shown on the UI thread once the answer is in, so the window never freezes.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "device/wireless.h"
#include "shell/background_jobs.h"

namespace bw::core {
class UserInteraction;
}  // namespace bw::core

namespace bw::device::ui {

// How ConnectNetworkDevice talks to the user.
struct ConnectStyle {
  // The progress window "正在连接，请稍侯......" (with a cancel button) while adb runs.
  bool progress_window = true;
  // While the phone waits for the user to allow this computer: ask to try again or stop. Off: that case is
  // told as a failure.
  bool authorisation_loop = true;
  // The success and failure boxes. Bad input is always told.
  bool tell_outcome = true;
};

// adb connect, pair and tcpip answer within seconds over a working network; one that hangs is ended.
inline constexpr std::chrono::milliseconds kWirelessCallLimit = std::chrono::seconds(60);

class WirelessConnector : public QObject {
  Q_OBJECT

 public:
  // window: the parent of the progress window. All references must outlive the connector.
  WirelessConnector(QWidget* window, core::Globals& globals, core::UserInteraction& ui,
                    core::CommandRunner& runner, QObject* parent = nullptr);
  ~WirelessConnector() override;

  // Connects one address as typed ("host", "host:", "host:port", IPv6 with or without brackets; no port
  // means 5555). A bad address gets an error box and no command. done (optional) gets the final outcome on
  // the UI thread; a cancelled or refused run counts as kFailed. Returns false, doing nothing, when a run of
  // this connector is still under way.
  bool ConnectNetworkDevice(const std::string& address, ConnectStyle style = {},
                            std::function<void(ConnectOutcome)> done = {});
  // "adb pair host:port code" and its boxes. done gets the outcome on the UI thread, before the box.
  bool Pair(const NetworkAddress& address, const std::string& code,
            std::function<void(PairOutcome)> done = {});
  // "adb -s serial tcpip 5555" and its box; an empty serial runs nothing and returns false.
  bool EnableTcpip(const std::string& serial, std::function<void()> done = {});

  bool busy() const { return busy_; }
  // The deadline of every later run (kWirelessCallLimit unless changed); a run past it counts as failed.
  void SetCallLimit(std::chrono::milliseconds limit) { call_limit_ = limit; }
  // Ends a run under way (its child is ended) without telling its outcome. Called at close.
  void Shutdown();

 signals:
  void BusyChanged(bool busy);

 private:
  // What a job ran: its command's result and, for a connect that adb says was made, "adb devices" after it.
  struct Ran {
    core::CommandResult result;
    std::string listing;
  };
  using Work = std::function<Ran(core::CommandRunner& runner, const core::RunControl& control)>;
  using Finish = std::function<void(const Ran&)>;
  void Run(const core::Command& command, const char* caption, Finish finish);
  void Run(Work work, const char* caption, Finish finish);
  void Attempt(const std::string& address, ConnectStyle style, std::function<void(ConnectOutcome)> done);
  void SetBusy(bool busy);

  QWidget* window_;
  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  bool busy_ = false;
  std::chrono::milliseconds call_limit_ = kWirelessCallLimit;
  shell::BackgroundJobs jobs_{this};
};

}  // namespace bw::device::ui
