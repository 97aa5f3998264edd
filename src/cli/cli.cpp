/*
 * Runs one bridgewick-cli command line and returns its exit status, standard output and standard
 * error. AnswerWithoutTools handles --version, help and an empty command line without running any
 * tool. Otherwise RunCli parses the options, finds the command in kCommands, checks its flags and
 * operand count, and fills the serial from ANDROID_SERIAL when -s is absent. It then calls the
 * command's handler. Each device command resolves one serial through AdbSerial or FastbootSerial,
 * runs the tool under a deadline, and answers in JSON unless --text was given. A device-choice
 * note left in Options is put in front of standard error.
 */
#include "cli/cli.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "apps/app_lists.h"
#include "apps/install.h"
#include "apps/label_cache.h"
#include "cli/json_writer.h"
#include "core/adb_commands.h"
#include "core/files.h"
#include "core/tool_output.h"
#include "core/tool_versions.h"
#include "core/tools.h"
#include "device/device_info.h"
#include "device/device_list.h"
#include "fastboot/fastboot_commands.h"
#include "input/input_commands.h"
#include "input/input_text.h"
#include "input/screenshot.h"
#include "system/system_commands.h"

namespace bw::cli {

namespace {

using core::CommandResult;

// fastboot waits for ever when its device is gone; a script must not hang with it.
constexpr std::chrono::seconds kFastbootDeadline{60};
// Deadline for every adb run that a command makes here, passed through WithDeadline.
constexpr std::chrono::seconds kAdbDeadline{120};

// The parsed command line. Handlers receive it as const, and only note is written after parsing.
struct Options {
  bool text = false;
  std::optional<std::string> serial;  // -s given (possibly empty, which is refused), else ANDROID_SERIAL
  // Set by RunCli only when ANDROID_SERIAL filled serial; it changes the wording of serial errors
  // and lets devices accept a serial it did not ask for.
  bool serial_from_environment = false;
  std::vector<std::string> words;  // the command and its operands
  std::vector<std::string> flags;  // other options, for the command to judge
  // Said on standard error whatever the outcome: which device was taken when that was not obvious.
  mutable std::string note;
};

// A refusal found before any answer is built: status is one of the kExit codes, and message has no
// program prefix or line break.
struct Failure {
  int status;
  std::string message;
};

// Every failure goes to standard error with an empty standard output, prefixed with the program
// name and ended with one line break.
CliResult Fail(int status, const std::string& message) {
  return {status, {}, "bridgewick-cli: " + message + "\n"};
}
CliResult Fail(const Failure& failure) { return Fail(failure.status, failure.message); }

// A reason for a failure message; a tool that said nothing still leaves the reader something to go on.
std::string Why(std::string_view reason) {
  // Only trailing line breaks and spaces are cut; text that is blank after trimming falls back to
  // the fixed reason, so a message never ends in a bare colon.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.remove_suffix(1);
  return reason.empty() ? std::string("the tool gave no reason") : std::string(reason);
}

// Options may stand anywhere; "--" ends them, so a text beginning with "-" can be sent.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  // Example: {"text", "-s", "X", "--", "-hi"} gives words {"text", "-hi"} and serial "X"; a
  // repeated -s keeps the last value.
  Options options;
  bool operands_only = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as words, not options, and everything after "--" is
    // taken as an operand.
    if (operands_only || arg.empty() || arg[0] != '-' || arg == "-") {
      options.words.push_back(arg);
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg == "--text") {
      options.text = true;
    } else if (arg == "-s" || arg == "--serial") {
      if (i + 1 == args.size()) {
        *error = arg + " needs a serial";
        return std::nullopt;
      }
      // The value after -s is taken verbatim, even when it begins with "-" or is empty;
      // SerialRefused judges it later.
      options.serial = args[++i];
    } else {
      // Unknown options are not refused here: --version, -h and --help are read by
      // AnswerWithoutTools, and Extra checks the rest against the command's list.
      options.flags.push_back(arg);
    }
  }
  return options;
}

// A serial as given on the command line: non-empty and free of spaces and control characters, so it names one
// device and nothing else.
bool UsableSerial(std::string_view serial) {
  if (serial.empty()) return false;
  for (char c : serial) {
    // The cast keeps bytes from 0x80 upward accepted; space, every control byte and DEL are
    // refused.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  // Example: {"A", "B is offline"} gives "A, B is offline"; an empty list gives an empty string.
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// The serial to work on among the listed devices, in the state the command needs (want_state: "device" for
// adb, "fastboot" for fastboot): the one named by -s when it is listed so, else the only listed one in that
// state. Taking that one while others are listed in other states is told in note.
std::optional<std::string> ChooseSerial(const Options& options, const std::vector<core::ListedDevice>& listed,
                                        std::string_view want_state, Failure* failure, std::string* note) {
  // Only the fastboot state changes the wording; every other want_state is worded as adb.
  const bool fastboot = want_state == core::kFastbootState;
  if (options.serial) {
    const std::string source = options.serial_from_environment ? " (from ANDROID_SERIAL)" : "";
    const auto named = std::find_if(listed.begin(), listed.end(), [&](const core::ListedDevice& device) {
      return device.serial == *options.serial;
    });
    // With -s, an empty list also ends here as "not attached" rather than "no device is attached".
    if (named == listed.end()) {
      *failure = {kExitNoDevice, "device " + *options.serial + source + " is not attached" +
                                     (fastboot ? " in fastboot mode" : "") + " (see devices)"};
      return std::nullopt;
    }
    if (named->state != want_state) {
      *failure = {kExitNoDevice, "device " + named->serial + source + " is " + named->state + ", not ready"};
      return std::nullopt;
    }
    return named->serial;
  }
  if (listed.empty()) {
    *failure = {kExitNoDevice, fastboot ? "no device in fastboot mode is attached" : "no device is attached"};
    return std::nullopt;
  }
  std::vector<std::string> ready, others;
  for (const core::ListedDevice& device : listed) {
    if (device.state == want_state) {
      ready.push_back(device.serial);
    } else {
      others.push_back(device.serial + " is " + device.state);
    }
  }
  // The several-devices message names every listed serial, including those not in the wanted
  // state, so the user sees all the candidates for -s.
  if (ready.size() > 1) {
    std::vector<std::string> serials;
    for (const core::ListedDevice& device : listed) serials.push_back(device.serial);
    *failure = {kExitNoDevice, "several devices are attached (" + Join(serials) + "): choose one with -s"};
    return std::nullopt;
  }
  if (ready.empty()) {
    // With a single listed device its own state is given; with several, each one's state is given
    // through others.
    if (listed.size() == 1) {
      *failure = {kExitNoDevice,
                  "device " + listed.front().serial + " is " + listed.front().state + ", not ready"};
    } else {
      *failure = {kExitNoDevice, "no device is ready (" + Join(others) + ")"};
    }
    return std::nullopt;
  }
  // Example: A is "device" and B is "unauthorized", no -s: A is returned and note becomes "using
  // A, the only device ready (B is unauthorized)".
  if (!others.empty()) {
    *note = "using " + ready.front() + ", the only device " + (fastboot ? "in fastboot mode" : "ready") +
            " (" + Join(others) + ")";
  }
  return ready.front();
}

// A missing tool would read as "no device": say what is missing instead.
bool ToolMissing(const CliContext& context, std::string_view tool, Failure* failure) {
  // The check is only for the program file that ToolProgram resolves; whether it runs is left to
  // the later call.
  if (core::FileExists(core::ToolProgram(context.tool_dir, tool))) return false;
  *failure = {kExitFailed, std::string(tool) + " is not in the tool folder " + context.tool_dir +
                               " nor installed on the system"};
  return true;
}

// A -s that could name no single device is refused before any tool runs.
bool SerialRefused(const Options& options, Failure* failure) {
  // An absent serial passes; a present one must pass UsableSerial, and the message names its
  // source so an ANDROID_SERIAL problem is not blamed on -s.
  if (!options.serial || UsableSerial(*options.serial)) return false;
  *failure = {kExitUsage, options.serial_from_environment
                              ? "ANDROID_SERIAL must be one device serial (without spaces)"
                              : "-s needs a device serial (not empty, without spaces)"};
  return true;
}

// The order is fixed: the serial is judged first, then adb's presence, then the device list. A
// listing failure is reported as a tool failure with status 1, not as no device, and the choice
// note is written into options.note.
std::optional<std::string> AdbSerial(const Options& options, const CliContext& context, Failure* failure) {
  if (SerialRefused(options, failure)) return std::nullopt;
  if (ToolMissing(context, core::kAdbTool, failure)) return std::nullopt;
  const device::AdbListing listing = device::ReadAdbDevices({context.tool_dir, context.runner});
  if (!listing.failure.empty()) {
    *failure = {kExitFailed, "adb gave no device list: " + listing.failure};
    return std::nullopt;
  }
  return ChooseSerial(options, listing.devices, core::kDeviceState, failure, &options.note);
}

std::optional<std::string> FastbootSerial(const Options& options, const CliContext& context,
                                          Failure* failure) {
  if (SerialRefused(options, failure)) return std::nullopt;
  core::RunControl control;
  control.deadline = kFastbootDeadline;
  // Only the parsed output of the listing is used; the run's exit status is not consulted.
  const CommandResult listing = context.runner->Run(core::FastbootDevices(context.tool_dir), control);
  std::vector<core::ListedDevice> devices =
      core::ParseFastbootDevices(core::NormaliseLineEnds(listing.output));
  // Listed entries whose serial could not be passed to -s are dropped, so they can neither be
  // chosen nor count toward "several devices".
  std::erase_if(devices, [](const core::ListedDevice& device) { return !UsableSerial(device.serial); });
  return ChooseSerial(options, devices, core::kFastbootState, failure, &options.note);
}

core::RunControl WithDeadline(std::chrono::seconds deadline) {
  core::RunControl control;
  control.deadline = deadline;
  return control;
}

// A tool's answer for a failure message: what it printed, else why the run ended.
std::string Answer(const CommandResult& result) {
  // Output is used when the process started; otherwise the run's error says why it never did.
  std::string text = core::NormaliseLineEnds(result.started() ? result.output : result.error);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = result.error;
  // Example: exited with status 1, no output and an empty error gives "it exited with status 1 and
  // printed nothing".
  if (text.empty() && result.end == core::RunEnd::kExited)
    text = "it exited with status " + std::to_string(result.exit_status) + " and printed nothing";
  return Why(text);
}

const char* EntryKindName(device::EntryKind kind) {
  switch (kind) {
    case device::EntryKind::kWatch:
      return "watch";
    case device::EntryKind::kPhone:
      return "phone";
    case device::EntryKind::kTablet:
      return "tablet";
    case device::EntryKind::kOffline:
      return "offline";
    case device::EntryKind::kFastboot:
      return "fastboot";
    case device::EntryKind::kUnauthorized:
      return "unauthorized";
    case device::EntryKind::kNoPermissions:
      return "no-permissions";
    case device::EntryKind::kSpecialMode:
      return "special-mode";
    case device::EntryKind::kOtherState:
      return "other-state";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

// Returns true and sets error when a flag is not in allowed, or when the word count is not the
// command name plus operands. Handlers may therefore index words[1] exactly when operands is 1. -s
// and --text never reach flags, so they are always accepted.
bool Extra(const Options& options, size_t operands, const std::vector<std::string_view>& allowed,
           std::string* error) {
  for (const std::string& flag : options.flags) {
    if (std::find(allowed.begin(), allowed.end(), flag) == allowed.end()) {
      *error = "unknown option " + flag;
      return true;
    }
  }
  if (options.words.size() != operands + 1) {
    *error = options.words.front() + ": wrong number of arguments";
    return true;
  }
  return false;
}

// One device for people and for the JSON's "text": plain fields, tab-separated, no display decoration.
std::string PlainLine(const device::DeviceEntry& entry) {
  return entry.device.serial + "\t" + entry.device.state + "\t" +
         (entry.device.fastboot ? "fastboot" : "adb") + "\t" + EntryKindName(entry.kind) + "\t" + entry.model;
}

CliResult Devices(const Options& options, const CliContext& context) {
  // An ANDROID_SERIAL in the environment is ignored here; only an explicit -s is a usage error.
  if (options.serial && !options.serial_from_environment) return Fail(kExitUsage, "devices takes no -s");
  Failure failure;
  if (ToolMissing(context, core::kAdbTool, &failure)) return Fail(failure);
  const device::DeviceList list =
      device::BuildDeviceList({context.tool_dir, context.runner}, context.verify_device);
  // "Nothing attached" and "adb is broken" must not look alike to a script.
  if (!list.adb_failure.empty()) return Fail(kExitFailed, "adb gave no device list: " + list.adb_failure);
  CliResult result;
  JsonWriter json;
  json.BeginObject().Key("devices").BeginArray();
  for (const device::DeviceEntry& entry : list.entries) {
    json.BeginObject()
        .Key("serial")
        .String(entry.device.serial)
        .Key("state")
        .String(entry.device.state)
        .Key("mode")
        .String(entry.device.fastboot ? "fastboot" : "adb")
        .Key("kind")
        .String(EntryKindName(entry.kind))
        .Key("model")
        .String(entry.model)
        .Key("text")
        .String(PlainLine(entry))
        .EndObject();
    // Both forms are built in one pass; the tab-separated lines are kept only with --text.
    result.out += PlainLine(entry) + "\n";
  }
  json.EndArray().EndObject();
  if (!options.text) result.out = json.text() + "\n";
  return result;
}

void GaugeJson(JsonWriter& json, const device::Gauge& gauge) {
  json.BeginObject()
      .Key("percent")
      .Integer(gauge.percent)
      .Key("caption")
      .String(gauge.caption)
      .Key("label")
      .String(gauge.label)
      .EndObject();
}

CliResult Info(const Options& options, const CliContext& context) {
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  const device::DeviceInfo info =
      device::LoadDeviceInfo(*context.runner, context.tool_dir, *serial, WithDeadline(kAdbDeadline));
  // A result with no screen data is treated as a failure, even when no problem is reported.
  if (info.problem != device::InfoProblem::kNone || !info.screen) {
    // The device's own text is preferred; the generic problem message is used only when that text
    // is empty.
    std::string text = info.text.empty() ? device::ProblemMessage(info.problem) : info.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return Fail(kExitFailed, "no device information: " + Why(text));
  }
  if (options.text)
    return {kExitOk, info.text + (info.text.empty() || info.text.back() == '\n' ? "" : "\n"), {}};
  JsonWriter json;
  json.BeginObject().Key("serial").String(*serial).Key("text").String(info.text);
  json.Key("memory_gb").String(info.memory_size).Key("watch_mode").Boolean(info.watch_mode);
  json.Key("gauges").BeginObject().Key("cpu");
  // CPU is the only gauge held as optional: it is null when the status was not read or no CPU
  // gauge came back.
  if (info.status.read && info.status.cpu) {
    GaugeJson(json, *info.status.cpu);
  } else {
    json.Null();
  }
  // ram, storage and battery are always present in a read status, so they are written whenever
  // status.read is true and as null otherwise.
  for (const auto& [name, gauge] : {std::pair<const char*, const device::Gauge*>{"ram", &info.status.ram},
                                    {"storage", &info.status.storage},
                                    {"battery", &info.status.battery}}) {
    json.Key(name);
    if (info.status.read) {
      GaugeJson(json, *gauge);
    } else {
      json.Null();
    }
  }
  json.EndObject().EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

CliResult Screenshot(const Options& options, const CliContext& context) {
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  // Extra guarantees words[1] exists, because screenshot takes one operand.
  const std::string& target = options.words[1];
  const input::CaptureResult capture = input::CaptureScreen(*context.runner, context.tool_dir, *serial,
                                                            context.run_dir, WithDeadline(kAdbDeadline));
  if (!capture.ok) return Fail(kExitFailed, "no screenshot was taken: " + Why(capture.error));
  std::string png;
  // The capture lands in a file under run_dir first; it is then read back and written to FILE
  // atomically, and either failure is reported as "cannot write".
  if (!core::ReadFileBytes(capture.path, &png) || !core::WriteFileAtomic(target, png)) {
    return Fail(kExitFailed, "cannot write " + target);
  }
  // road records which of the two capture routes produced the image and is reported only in the
  // JSON.
  const char* road = capture.road == input::CaptureRoad::kExecOut ? "exec-out" : "pull";
  if (options.text) return {kExitOk, target + "\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("file")
      .String(target)
      .Key("bytes")
      .Integer(static_cast<std::int64_t>(png.size()))
      .Key("road")
      .String(road)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

CliResult Text(const Options& options, const CliContext& context) {
  const std::string& text = options.words[1];
  // The text is checked and escaped before any device is looked for, so unsendable text is a usage
  // error (status 2) without running adb.
  if (text.empty()) return Fail(kExitUsage, "text: nothing to send");
  const std::optional<std::string> escaped = input::EscapeForInputText(text);
  if (!escaped) {
    return Fail(kExitUsage,
                "the device's input command types only ASCII letters, digits and symbols (and no \"%s\"); "
                "send other text with yadb from the program");
  }
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  const CommandResult result = context.runner->Run(core::AdbInputText(context.tool_dir, *serial, *escaped),
                                                   WithDeadline(kAdbDeadline));
  // Success requires a normal exit and that TypingFailed finds no failure in the result.
  if (input::TypingFailed(result) || result.end != core::RunEnd::kExited) {
    return Fail(kExitFailed, "the text was not sent: " + Answer(result));
  }
  if (options.text) return {kExitOk, "sent\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("text")
      .String(text)
      .Key("sent")
      .Boolean(true)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

CliResult Key(const Options& options, const CliContext& context) {
  // Android's key codes are small non-negative numbers.
  const std::optional<int> code = input::ParseBoxNumber(options.words[1], 0, 999);
  if (!code) return Fail(kExitUsage, "key: CODE must be a key code from 0 to 999");
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  const CommandResult result =
      context.runner->Run(core::AdbKeyEvent(context.tool_dir, *serial, *code), WithDeadline(kAdbDeadline));
  // A timeout, a failed start and a non-zero exit status all count as failure.
  if (result.end != core::RunEnd::kExited || result.exit_status != 0) {
    return Fail(kExitFailed, "the key was not sent: " + Answer(result));
  }
  if (options.text) return {kExitOk, "sent\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("key")
      .Integer(*code)
      .Key("sent")
      .Boolean(true)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

// The reboot targets by their sub-command word: adb's reboot mode, "system" for a plain reboot and "poweroff"
// for "-p".
std::optional<int> RebootTargetIndex(std::string_view word) {
  // The two special words are matched first. The loop starts at 1, so entry 0 is reached only by
  // "system", and a table mode beginning with "-" can never be named by its own word.
  if (word == "system") return 0;
  if (word == "poweroff") return 7;
  for (size_t i = 1; i < system::kRebootTargets.size(); ++i) {
    if (word == system::kRebootTargets[i].mode && word.front() != '-') return static_cast<int>(i);
  }
  return std::nullopt;
}

CliResult Reboot(const Options& options, const CliContext& context) {
  const std::optional<int> index = RebootTargetIndex(options.words[1]);
  if (!index) {
    return Fail(kExitUsage,
                "reboot: TARGET is one of system, recovery, bootloader, fastboot, edl, download, "
                "autodloader, poweroff");
  }
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  const CommandResult result = context.runner->Run(
      system::AdvancedRebootCommand(context.tool_dir, *serial, *index), WithDeadline(kAdbDeadline));
  // The run must end normally with status 0, and its output must also pass AdbAnswerFailed.
  if (result.end != core::RunEnd::kExited || result.exit_status != 0 ||
      system::AdbAnswerFailed(result.output)) {
    return Fail(kExitFailed, "the device did not take the reboot: " + Answer(result));
  }
  // --text prints the target's text from the table; the JSON echoes the word as typed.
  if (options.text) return {kExitOk, std::string(system::kRebootTargets[*index].text) + "\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("target")
      .String(options.words[1])
      .Key("sent")
      .Boolean(true)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

CliResult FastbootSize(const Options& options, const CliContext& context) {
  Failure failure;
  const std::optional<std::string> serial = FastbootSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  const CommandResult result = context.runner->Run(fastboot::FastbootUserdataSize(context.tool_dir, *serial),
                                                   WithDeadline(kFastbootDeadline));
  // Success is judged only by whether a size can be parsed from the output, not by the exit
  // status; when none can be parsed, Answer gives the tool's words.
  const std::optional<double> size = fastboot::ParseUserdataSizeGb(result.output);
  if (!size) return Fail(kExitFailed, "the userdata size could not be read: " + Answer(result));
  // The same formatted text is printed with " GB" after it under --text and reported as
  // userdata_text in the JSON.
  const std::string text = fastboot::SizeText(*size);
  if (options.text) return {kExitOk, text + " GB\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("userdata_gb")
      .Number(*size)
      .Key("userdata_text")
      .String(text)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

bool HasFlag(const std::vector<std::string>& flags, std::string_view flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool HasFlag(const Options& options, std::string_view flag) { return HasFlag(options.flags, flag); }

CliResult Apps(const Options& options, const CliContext& context) {
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  // --system switches to the system list; only the user list is given the label cache file in
  // run_dir.
  const bool system_apps = HasFlag(options, "--system");
  apps::UserAppsOptions user_options;
  user_options.cache_path = apps::LabelCache::PathIn(context.run_dir);
  const apps::AppListResult list =
      system_apps
          ? apps::LoadSystemApps(*context.runner, context.tool_dir, *serial, WithDeadline(kAdbDeadline))
          : apps::LoadUserApps(*context.runner, context.tool_dir, *serial, WithDeadline(kAdbDeadline),
                               user_options);
  if (!list.ok) return Fail(kExitFailed, "the app list could not be read: " + Why(list.error));
  CliResult result;
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("system")
      .Boolean(system_apps)
      .Key("apps")
      .BeginArray();
  for (const apps::AppEntry& app : list.apps) {
    json.BeginObject()
        .Key("package")
        .String(app.package)
        .Key("label")
        .String(app.label)
        .Key("label_source")
        .String(apps::LabelSourceName(app.source))
        .Key("apk_path")
        .String(app.apk_path)
        .EndObject();
    // The text form is one line per app, "package<TAB>label".
    result.out += app.package + "\t" + app.label + "\n";
  }
  json.EndArray().EndObject();
  if (!options.text) result.out = json.text() + "\n";
  return result;
}

CliResult NotInstalled(const apps::InstallResult& result) {
  const apps::InstallMessage message = apps::InstallOutcomeMessage(result);
  // Trailing line breaks of the outcome message, or of the install log when the message is empty,
  // are cut before Why adds its fallback.
  std::string text = message.text.empty() ? result.log : message.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const char* outcome = "failed";
  // The outcome word leads the message: "not-apk", "cancelled", or "failed" for every other end.
  if (result.end == apps::InstallEnd::kNotApk) outcome = "not-apk";
  if (result.end == apps::InstallEnd::kCancelled) outcome = "cancelled";
  return Fail(kExitFailed, std::string(outcome) + ": " + Why(text));
}

CliResult Install(const Options& options, const CliContext& context) {
  const std::string& apk = options.words[1];
  // A missing file is a usage error (status 2), while a file that is no APK is status 1.
  if (!core::FileExists(apk)) return Fail(kExitUsage, "install: no file " + apk);
  // The file is judged before any device is looked for: a wrong file is the answer whatever is attached.
  const apps::InstallResult checked =
      apps::InstallApk(*context.runner, context.tool_dir, {}, apk, {}, WithDeadline(kAdbDeadline));
  if (checked.end == apps::InstallEnd::kNotApk) return NotInstalled(checked);
  Failure failure;
  const std::optional<std::string> serial = AdbSerial(options, context, &failure);
  if (!serial) return Fail(failure);
  apps::InstallSettings settings;
  // Each of -g, -r and -d turns its option word on or off in the settings, based only on its
  // presence among the flags.
  settings.option_words =
      apps::SetOptionWord(settings.option_words, apps::kGrantWord, HasFlag(options, "-g"));
  settings.option_words =
      apps::SetOptionWord(settings.option_words, apps::kReplaceWord, HasFlag(options, "-r"));
  settings.option_words =
      apps::SetOptionWord(settings.option_words, apps::kDowngradeWord, HasFlag(options, "-d"));
  // The app page's watch detection: a watch's product name turns the watch mode on.
  const core::ToolOutput product =
      core::RunTool(*context.runner, core::AdbGetprop(context.tool_dir, *serial, "ro.product.name"),
                    WithDeadline(kAdbDeadline));
  // A getprop run that did not start leaves watch mode off instead of failing the install.
  settings.watch_mode = product.started && device::DetectWatchMode(product.text);
  const core::RunControl control;  // every step of the routine has its own deadline
  const apps::InstallResult installed =
      apps::InstallApk(*context.runner, context.tool_dir, *serial, apk, settings, control);
  // Any end other than kInstalled becomes a status 1 failure worded by NotInstalled.
  if (installed.end != apps::InstallEnd::kInstalled) return NotInstalled(installed);
  const char* outcome = "installed";
  if (options.text) return {kExitOk, installed.package + " installed\n", {}};
  JsonWriter json;
  json.BeginObject()
      .Key("serial")
      .String(*serial)
      .Key("file")
      .String(apk)
      .Key("package")
      .String(installed.package)
      .Key("result")
      .String(outcome)
      .Key("watch_mode")
      .Boolean(installed.watch_mode)
      .Key("log")
      .String(installed.log)
      .EndObject();
  return {kExitOk, json.text() + "\n", {}};
}

// One row of the command table. RunCli, the usage text and help COMMAND all read from it, so a
// command is added by adding a row.
struct CommandSpec {
  const char* name;
  // Count of operands after the command name; Extra requires exactly this many.
  size_t operands;
  std::vector<std::string_view> flags;  // the options it takes besides -s and --text
  CliResult (*run)(const Options&, const CliContext&);
  const char* synopsis;  // what follows the name
  const char* summary;   // for the overview; a line break continues it in the second column
  const char* details;   // for "help COMMAND"; each line ends with a line break
};

// Shared details text for the commands whose help adds nothing else.
constexpr const char* kDeviceChoice =
    "Without -s the device named by ANDROID_SERIAL is used, else the one device ready for the command.\n";

// Order here is the order of the usage listing. A name found by FindCommand runs its handler only
// after Extra has accepted the row's flags and operands.
const CommandSpec kCommands[] = {
    {"devices",
     0,
     {},
     Devices,
     "",
     "the attached devices",
     "Each device: serial, state, mode (adb or fastboot), kind and model. Fails (status 1) with adb's\n"
     "message when adb gives no list, so a broken adb server differs from no device attached.\n"},
    {"info", 0, {}, Info, "[-s S]", "the device information text and the four gauges", kDeviceChoice},
    {"apps",
     0,
     {"--system"},
     Apps,
     "[-s S] [--system]",
     "the installed user apps (or system apps) with their labels",
     kDeviceChoice},
    {"install",
     1,
     {"-g", "-r", "-d"},
     Install,
     "[-s S] [-g] [-r] [-d] FILE",
     "install an APK (grant permissions, replace, allow a downgrade)",
     "A FILE that is no APK is refused (status 1) before any device is looked for.\n"},
    {"screenshot", 1, {}, Screenshot, "[-s S] FILE", "save the device's screen as a PNG file", kDeviceChoice},
    {"text",
     1,
     {},
     Text,
     "[-s S] TEXT",
     "type ASCII text on the device",
     "Put \"--\" before a TEXT that begins with \"-\".\n"},
    {"key",
     1,
     {},
     Key,
     "[-s S] CODE",
     "press a key by its key code",
     "CODE is an Android key code from 0 to 999 (3 home, 4 back, 26 power).\n"},
    {"reboot",
     1,
     {},
     Reboot,
     "[-s S] TARGET",
     "system, recovery, bootloader, fastboot, edl, download, autodloader,\npoweroff",
     "Restarts the device into TARGET (poweroff turns it off).\n"
     "Without -s the device named by ANDROID_SERIAL is used, else the one device ready for the command.\n"},
    {"fastboot-size",
     0,
     {},
     FastbootSize,
     "[-s S]",
     "the userdata partition's size of a device in fastboot mode",
     "Without -s the device named by ANDROID_SERIAL is used, else the one device in fastboot mode;\n"
     "a device that is not listed in fastboot mode fails at once (status 3).\n"},
};

// Column where summaries start in the usage listing.
constexpr size_t kSummaryColumn = 28;

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

std::string Synopsis(const CommandSpec& command) {
  // An empty synopsis adds no trailing space, so "devices" stays bare.
  return std::string(command.name) + (*command.synopsis ? " " : "") + command.synopsis;
}

std::string CommandUsage(const CommandSpec& command) {
  std::string summary = command.summary;
  // Line breaks that split a summary in the overview become spaces in the single-command usage.
  std::replace(summary.begin(), summary.end(), '\n', ' ');
  return "usage: bridgewick-cli [--text] " + Synopsis(command) + "\n" + summary + "\n" + command.details;
}

}  // namespace

std::string UsageText() {
  std::string text = "usage: bridgewick-cli [--text] COMMAND [-s SERIAL] [ARGUMENTS]\n";
  const std::string indent(kSummaryColumn, ' ');
  for (const CommandSpec& command : kCommands) {
    std::string line = "  " + Synopsis(command);
    // Example: "  devices" is 9 characters and is padded with 19 spaces; "  install [-s S] [-g]
    // [-r] [-d] FILE" is 36, so its summary starts on the next line, indented 28 spaces.
    line += line.size() < kSummaryColumn ? std::string(kSummaryColumn - line.size(), ' ') : "\n" + indent;
    for (const char* c = command.summary; *c != '\0'; ++c)
      line += *c == '\n' ? "\n" + indent : std::string(1, *c);
    text += line + "\n";
  }
  return text +
         "  help COMMAND              that command's usage (as COMMAND --help)\n"
         "Without -s the device named by ANDROID_SERIAL is used, else the one device ready for the\n"
         "command (said on standard error when other devices are attached but not ready). Answers are\n"
         "JSON; --text prints them for people. --version prints the version.\n"
         "Exit status:\n"
         "  0  done\n"
         "  1  the device or a tool failed (the message says which; a file that is no APK too)\n"
         "  2  the command line was wrong (unknown command or option, bad argument, missing file)\n"
         "  3  no single device to work on: none attached, several, the -s device is not attached,\n"
         "     or it is not ready (offline, unauthorized, another mode)\n";
}

// Returns an answer only for version, help and an empty command; otherwise nullopt, and RunCli
// does the work. A parse error also gives nullopt, so RunCli reparses and reports it with status
// 2.
std::optional<CliResult> AnswerWithoutTools(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<Options> options = ParseOptions(args, &error);
  if (!options) return std::nullopt;
  // --version wins over everything else on the line, including a command and help.
  if (HasFlag(options->flags, "--version")) {
    return CliResult{kExitOk, "bridgewick-cli " + std::string(core::kProgramVersion) + "\n", {}};
  }
  const bool help_flag = HasFlag(options->flags, "-h") || HasFlag(options->flags, "--help");
  const bool help_word = !options->words.empty() && options->words.front() == "help";
  if (!help_flag && !help_word) {
    // With no command, the usage goes to standard error with status 2, whereas asking for help
    // prints it on standard output with status 0.
    if (options->words.empty()) return CliResult{kExitUsage, {}, UsageText()};
    return std::nullopt;
  }
  std::vector<std::string> topic = options->words;
  // "help install" and "install --help" both leave topic starting with "install". Extra words are
  // refused only after the help word, not after -h or --help.
  if (help_word) topic.erase(topic.begin());
  if (topic.empty()) return CliResult{kExitOk, UsageText(), {}};
  const CommandSpec* command = FindCommand(topic.front());
  if (command == nullptr) return Fail(kExitUsage, "unknown command " + topic.front() + " (see --help)");
  if (help_word && topic.size() > 1) return Fail(kExitUsage, "help: name one command");
  return CliResult{kExitOk, CommandUsage(*command), {}};
}

CliResult RunCli(const std::vector<std::string>& args, const CliContext& context) {
  // Past this call words holds at least one word, so front() below is safe.
  if (std::optional<CliResult> answer = AnswerWithoutTools(args)) return *answer;
  std::string error;
  std::optional<Options> options = ParseOptions(args, &error);
  if (!options) return Fail(kExitUsage, error);
  const CommandSpec* command = FindCommand(options->words.front());
  if (command == nullptr)
    return Fail(kExitUsage, "unknown command " + options->words.front() + " (see --help)");
  // The command's shape is checked before ANDROID_SERIAL is applied, so a malformed line is
  // refused whatever the environment holds.
  if (Extra(*options, command->operands, command->flags, &error)) return Fail(kExitUsage, error);
  // As adb does: the environment names the device only when the command line does not; an empty value
  // names none.
  if (!options->serial && context.android_serial && !context.android_serial->empty()) {
    options->serial = *context.android_serial;
    options->serial_from_environment = true;
  }
  CliResult result = command->run(*options, context);
  // The note is put in front of any error the handler gave, so it shows on failure as well as on
  // success.
  if (!options->note.empty()) result.err = "bridgewick-cli: " + options->note + "\n" + result.err;
  return result;
}

}  // namespace bw::cli
