// Network connection of devices: the address rule, the checks of what the user typed, and what adb's answers
// to "adb connect" and "adb pair" mean. adb exits 0 whether or not it connected, so only its text decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tool_output.h"

namespace bw::device {

inline constexpr int kDefaultAdbPort = 5555;

// A host and port adb can connect to. ToString gives "host:port", with an IPv6 literal in brackets.
struct NetworkAddress {
  std::string host;
  int port = kDefaultAdbPort;
  std::string ToString() const;
};

// Host names (RFC 1123 labels), IPv4 dotted quads and IPv6 literals (optionally with a zone, "fe80::1%eth0").
bool ValidHostName(std::string_view text);
bool ValidIpv4(std::string_view text);
bool ValidIpv6(std::string_view text);
bool ValidHost(std::string_view text);
// Decimal 1–65535 (no sign, no blanks); nullopt otherwise.
std::optional<int> ParsePort(std::string_view text);
// Exactly six ASCII digits.
bool ValidPairingCode(std::string_view text);

// Reads "host", "host:", "host:port", "[v6]", "[v6]:port" or a bare IPv6 literal. A missing or empty port
// becomes 5555. On bad input returns nullopt and sets *error to a message for the user.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string* error);

// The connection the wireless page asks for, from its three boxes.
struct WirelessRequest {
  enum class Kind { kInvalid, kConnect, kPair } kind = Kind::kInvalid;
  NetworkAddress address;
  std::string code;   // for kPair
  std::string error;  // for kInvalid: what to tell the user
};
// Blank around the values is ignored. With a code the port is required (it is the pairing port).
WirelessRequest ReadWirelessForm(std::string_view ip, std::string_view port, std::string_view code);

enum class ConnectOutcome { kConnected, kAuthorisation, kFailed };
// "connected to …" and "already connected to …" connect; "failed to authenticate to …" waits for the phone;
// anything else ("failed to connect …", "cannot resolve host …", "bad port number …", no output) failed.
ConnectOutcome ClassifyConnectAnswer(std::string_view output);

// What a connect attempt came to. adb answers a second "adb connect" to a phone that has still not allowed
// this computer with "already connected to …", so only the state "adb devices" then lists for the address
// (its serial, as NetworkAddress::ToString gives it) tells: "device" connected; "unauthorized" or
// "authorizing" waits for the phone; another state or none failed. The answer alone decides when it did
// not say it connected.
ConnectOutcome JudgeConnect(std::string_view connect_output, const std::vector<core::ListedDevice>& listed,
                            std::string_view serial);

enum class PairOutcome { kPaired, kUnsupported, kFailed };
// "Successfully paired to …" paired; an adb without the command (before platform tools 30) is unsupported.
PairOutcome ClassifyPairAnswer(std::string_view output);

// Texts shown to the user.
inline constexpr char kConnectingCaption[] = "正在连接，请稍侯......";
inline constexpr char kConnectedText[] = "连接成功！请在设备页面查看连接的设备！";
inline constexpr char kConnectFailedText[] = "连接失败！请检查IP地址及端口号是否填写正确！";
inline constexpr char kAuthoriseText[] =
    "已找到设备，请在设备弹出的窗口中点击授权，然后点击继续连接。\n（按“确定”继续连接，按“取消”停止。）";
inline constexpr char kPairedText[] =
    "配对成功！您还需要重新连接一次设备！\n提示：调试端口与配对端口不同，须手动输入。";
inline constexpr char kPairFailedText[] = "配对失败！请检查输入的IP地址、配对码是否正确！\n";
inline constexpr char kPairUnsupportedText[] =
    "配对失败！当前的ADB不支持无线配对：无线配对需要 Android SDK Platform-Tools 30 或更新版本。";
inline constexpr char kTcpipText[] = "无线ADB已在端口5555上开启！";
inline constexpr char kNoWsaText[] = "当前系统不支持WSA！已为您连接模拟器！";
inline constexpr char kEmulatorAddress[] = "127.0.0.1:5555";

}  // namespace bw::device
