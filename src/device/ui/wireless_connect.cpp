/*
 * Connects to network devices, pairs with them and switches a USB device to TCP/IP mode, each by
 * running adb on a background job and handling adb's answer in a completion callback on the
 * connector. Every operation goes through Run, which marks the connector busy, gives each call the
 * current call_limit_, and runs the work either silently or under a cancellable progress window.
 * SetBusy(false) comes before the caller's finish, so a finish may start another run. The public
 * operations return false while busy, so they never overlap. A connect that adb reports as done is
 * judged again from the "adb devices" listing, and an unauthorised device can lead to another
 * attempt once the user confirms.
 */
#include "device/ui/wireless_connect.h"

#include "core/adb_commands.h"
#include "core/command_runner.h"
#include "core/encoding.h"
#include "core/tool_output.h"
#include "core/user_interaction.h"
#include "device/device_states.h"
#include "shell/progress_run.h"

namespace bw::device::ui {
namespace {

namespace mb = core::mb;

// A cancelled or stopped run leaves no answer worth judging: connect and pair report kFailed, and
// EnableTcpip ends without a message or done.
bool CutShort(const core::CommandResult& result) {
  return result.end == core::RunEnd::kCancelled || result.end == core::RunEnd::kStopped;
}

}  // namespace

WirelessConnector::WirelessConnector(QWidget* window, core::Globals& globals, core::UserInteraction& ui,
                                     core::CommandRunner& runner, QObject* parent)
    : QObject(parent), window_(window), globals_(globals), ui_(ui), runner_(runner) {}

WirelessConnector::~WirelessConnector() { Shutdown(); }

void WirelessConnector::Shutdown() { jobs_.Shutdown(); }

// BusyChanged goes out only on a real change, so repeated calls with the same value emit nothing.
void WirelessConnector::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit BusyChanged(busy);
}

// A single command wrapped as Work; its listing stays empty.
void WirelessConnector::Run(const core::Command& command, const char* caption, Finish finish) {
  Run(
      [command](core::CommandRunner& runner, const core::RunControl& control) {
        return Ran{runner.Run(command, control), {}};
      },
      caption, std::move(finish));
}

void WirelessConnector::Run(Work work, const char* caption, Finish finish) {
  SetBusy(true);
  // The limit is copied when the job is queued, so changing call_limit_ later does not affect a
  // job already running; the caller's cancel flag is passed through unchanged.
  auto body = [&runner = runner_, work = std::move(work),
               limit = call_limit_](const core::RunControl& control) {
    return work(runner, core::RunControl{control.cancel, limit});
  };
  auto end = [this, finish = std::move(finish)](const Ran& result) {
    SetBusy(false);
    finish(result);
  };
  if (caption == nullptr) {
    jobs_.Run(std::move(body), std::move(end));
    return;
  }
  auto* run = new shell::ProgressRun(jobs_, window_);
  run->SetCaption(caption);
  run->AllowCancel();
  // The cancelled flag is not needed here, since CutShort reads the same fact from the result's
  // end.
  run->Start(std::move(body), [end = std::move(end)](const Ran& result, bool /*cancelled*/) { end(result); });
}

bool WirelessConnector::ConnectNetworkDevice(const std::string& address, ConnectStyle style,
                                             std::function<void(ConnectOutcome)> done) {
  // Returns false only when busy. A malformed address still counts as handled: true, after the
  // error box and done(kFailed).
  if (busy_) return false;
  std::string error;
  const std::optional<NetworkAddress> parsed = ParseNetworkAddress(address, &error);
  if (!parsed) {
    ui_.MessageBox(error, "错误", mb::kIconError | mb::kForeground);
    if (done) done(ConnectOutcome::kFailed);
    return true;
  }
  // The parsed address is passed on in its ToString form, so the later comparison with listed
  // serials uses that text.
  Attempt(parsed->ToString(), style, std::move(done));
  return true;
}

void WirelessConnector::Attempt(const std::string& address, ConnectStyle style,
                                std::function<void(ConnectOutcome)> done) {
  const core::Command connect = core::AdbConnect(globals_.ToolDir, address);
  const core::Command devices = core::AdbDevices(globals_.ToolDir);
  // adb's answer may say connected while the phone still has not allowed this computer: its state decides.
  const auto work = [connect, devices](core::CommandRunner& runner, const core::RunControl& control) {
    Ran ran{runner.Run(connect, control), {}};
    if (!CutShort(ran.result) && ClassifyConnectAnswer(ran.result.output) == ConnectOutcome::kConnected) {
      // The listing is fetched only for an answer classed as connected. Otherwise it stays empty,
      // and JudgeConnect has only adb's output to go on.
      ran.listing = core::RunTool(runner, devices, control).text;
    }
    return ran;
  };
  Run(work, style.progress_window ? kConnectingCaption : nullptr,
      [this, address, style, done = std::move(done)](const Ran& ran) {
        const core::CommandResult& result = ran.result;
        const auto finish = [&done](ConnectOutcome outcome) {
          if (done) done(outcome);
        };
        if (CutShort(result)) return finish(ConnectOutcome::kFailed);
        const std::vector<core::ListedDevice> listed = core::ParseAdbDevices(ran.listing);
        ConnectOutcome outcome = JudgeConnect(result.output, listed, address);
        // Without the authorisation loop, an unauthorised device is reported as a plain failure.
        if (outcome == ConnectOutcome::kAuthorisation && !style.authorisation_loop)
          outcome = ConnectOutcome::kFailed;
        if (outcome == ConnectOutcome::kAuthorisation) {
          const core::MsgAnswer answer =
              ui_.MessageBox(kAuthoriseText, "提示", mb::kOkCancel | mb::kIconInformation | mb::kForeground);
          // OK starts a fresh attempt with the same style and a copy of done, so the caller hears
          // only the last attempt's outcome. Cancel ends with kAuthorisation rather than kFailed.
          if (answer == core::MsgAnswer::kOk) return Attempt(address, style, done);
          return finish(ConnectOutcome::kAuthorisation);
        }
        if (style.tell_outcome) {
          if (outcome == ConnectOutcome::kConnected) {
            ui_.MessageBox(kConnectedText, "提示", mb::kIconInformation | mb::kForeground);
          } else {
            std::string text = kConnectFailedText;
            // If adb never started, its start error is added to the message.
            if (!result.started()) text += "\n" + result.error;
            // Reached, but in a state that cannot be used: say which.
            for (const core::ListedDevice& device : listed) {
              // Each listed entry whose serial equals the address adds the hint for its state,
              // such as offline or unauthorised.
              if (device.serial == address) text += "\n" + LookOfState(device.state).hint;
            }
            ui_.MessageBox(text, "错误", mb::kIconError | mb::kForeground);
          }
        }
        finish(outcome);
      });
}

bool WirelessConnector::Pair(const NetworkAddress& address, const std::string& code,
                             std::function<void(PairOutcome)> done) {
  if (busy_) return false;
  Run(core::AdbPair(globals_.ToolDir, address.ToString(), code), "正在配对，请稍侯......",
      [this, done = std::move(done)](const Ran& ran) {
        const core::CommandResult& result = ran.result;
        if (CutShort(result)) {
          if (done) done(PairOutcome::kFailed);
          return;
        }
        const PairOutcome outcome = ClassifyPairAnswer(result.output);
        // The caller gets the outcome before the message box is shown.
        if (done) done(outcome);
        switch (outcome) {
          case PairOutcome::kPaired:
            ui_.MessageBox(kPairedText, "提示", mb::kIconInformation);
            break;
          case PairOutcome::kUnsupported:
            ui_.MessageBox(kPairUnsupportedText, "错误", mb::kIconError);
            break;
          case PairOutcome::kFailed: {
            std::string text = result.started() ? core::Utf8ToText(result.output) : result.error;
            // A timed-out run has started, so its partial output is shown, followed by the reason
            // stored in error.
            if (result.end == core::RunEnd::kTimedOut) text += "\n" + result.error;
            ui_.MessageBox(kPairFailedText + text, "错误", mb::kIconError);
          } break;
        }
      });
  return true;
}

bool WirelessConnector::EnableTcpip(const std::string& serial, std::function<void()> done) {
  const core::Command command = core::AdbTcpip(globals_.ToolDir, serial, kDefaultAdbPort);
  // Refuses when busy or when no command could be built (empty program).
  if (busy_ || command.program.empty()) return false;
  Run(command, nullptr, [this, done = std::move(done)](const Ran& ran) {
    const core::CommandResult& result = ran.result;
    if (CutShort(result)) return;
    // adb prints "restarting in TCP mode port: 5555"; "error: …" when the device went away.
    const bool failed = !result.started() || result.output.find("error") != std::string::npos;
    if (failed) {
      ui_.MessageBox(
          "开启无线调试失败！\n" + (result.started() ? core::Utf8ToText(result.output) : result.error),
          "错误", mb::kIconError | mb::kForeground);
    } else {
      ui_.MessageBox(kTcpipText, "提示", mb::kIconInformation | mb::kForeground);
    }
    // done runs after both the success and the failure message, but not after a run that was cut
    // short.
    if (done) done();
  });
  return true;
}

}  // namespace bw::device::ui
