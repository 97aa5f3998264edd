/*
 * Checks what the user typed for a network device and reads adb's text answers.
 * ParseNetworkAddress and ReadWirelessForm split the input into host and port. They test the host
 * against the IPv4, IPv6 and host-name rules in that order, test the port with ParsePort, and
 * return a message for the user on the first failure. ClassifyConnectAnswer and ClassifyPairAnswer
 * scan the output line by line for fixed prefixes, and JudgeConnect adds the state "adb devices"
 * lists for the serial when adb claims a connection.
 */
#include "device/wireless.h"

#include <algorithm>
#include <vector>

#include "core/text.h"

namespace bw::device {
namespace {

// ASCII-only tests, independent of the C locale that std::isdigit and its kin consult.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Keeps empty pieces and returns at least one: "a..b" gives "a", "" and "b", and "" gives one
// empty piece, so callers can reject empty labels or groups.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

constexpr char kBadHost[] = "IP地址无效！请输入主机名、IPv4地址或IPv6地址。";
constexpr char kBadPort[] = "端口号无效！端口号应为1到65535之间的数字。";

}  // namespace

// A host with a colon can only be an IPv6 literal, so it is bracketed: "fe80::1%eth0" with port
// 5555 gives "[fe80::1%eth0]:5555".
std::string NetworkAddress::ToString() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ValidIpv4(std::string_view text) {
  const auto parts = Split(text, '.');
  if (parts.size() != 4) return false;
  for (std::string_view part : parts) {
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit)) return false;
    if (part.size() > 1 && part[0] == '0') return false;  // leading zeros read as octal by some resolvers
    if (std::stoi(std::string(part)) > 255) return false;
  }
  return true;
}

bool ValidIpv6(std::string_view text) {
  // The zone after "%" is checked and cut off before the address part is read.
  if (const size_t zone = text.find('%'); zone != std::string_view::npos) {
    const std::string_view id = text.substr(zone + 1);
    if (id.empty() || !std::all_of(id.begin(), id.end(),
                                   [](char c) { return IsAlnum(c) || c == '_' || c == '.' || c == '-'; }))
      return false;
    text = text.substr(0, zone);
  }
  if (text.size() < 2) return false;
  const size_t gap = text.find("::");
  // A second "::" would leave the length of the zero run undefined.
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
  int groups = 0;
  // Counts 16-bit groups. An IPv4 tail counts as two and is allowed only as the last piece of the
  // right side, or of the whole text when there is no "::".
  const auto count_side = [&groups](std::string_view side, bool may_end_in_v4) {
    if (side.empty()) return true;
    const auto pieces = Split(side, ':');
    for (size_t i = 0; i < pieces.size(); ++i) {
      const std::string_view piece = pieces[i];
      if (may_end_in_v4 && i + 1 == pieces.size() && piece.find('.') != std::string_view::npos) {
        if (!ValidIpv4(piece)) return false;
        groups += 2;
        continue;
      }
      if (piece.empty() || piece.size() > 4 || !std::all_of(piece.begin(), piece.end(), IsHex)) return false;
      ++groups;
    }
    return true;
  };
  if (gap == std::string_view::npos) return count_side(text, true) && groups == 8;
  if (!count_side(text.substr(0, gap), false) || !count_side(text.substr(gap + 2), true)) return false;
  return groups <= 7;
}

bool ValidHostName(std::string_view text) {
  // 253 bytes is the limit for a whole name and 63 for a label.
  if (text.empty() || text.size() > 253) return false;
  // All digits and dots: meant as an IPv4 address, so it must be one.
  if (std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; })) return false;
  // A trailing dot leaves an empty last label and is rejected, as is a label such as "-phone".
  for (std::string_view label : Split(text, '.')) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; })) return false;
  }
  return true;
}

bool ValidHost(std::string_view text) { return ValidIpv4(text) || ValidIpv6(text) || ValidHostName(text); }

std::optional<int> ParsePort(std::string_view text) {
  // At most five digits, so stoi cannot overflow. "0" and "65536" are rejected, while "08080" is
  // read as 8080.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  const int port = std::stoi(std::string(text));
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

bool ValidPairingCode(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), IsDigit);
}

// error must point to a string; it is written on every failure path.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text, std::string* error) {
  text = core::Trim(text);
  std::string_view host = text;
  std::string_view port;
  bool has_port = false;
  // Bracketed form: the host is what lies between the brackets and must be IPv6, and anything
  // after "]" must be ":" followed by the port.
  if (StartsWith(text, "[")) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      *error = kBadHost;
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        *error = kBadHost;
        return std::nullopt;
      }
      port = rest.substr(1);
      has_port = true;
    }
    if (!ValidIpv6(host)) {
      *error = kBadHost;
      return std::nullopt;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    // Exactly one colon splits host and port. With two or more, the whole text is taken as a bare
    // IPv6 host, which therefore carries no port and gets 5555.
    const size_t colon = text.find(':');
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    has_port = true;
  }
  if (!ValidHost(host)) {
    *error = kBadHost;
    return std::nullopt;
  }
  NetworkAddress address{std::string(host), kDefaultAdbPort};
  // A trailing colon means no port, as an empty port box does.
  if (has_port && !port.empty()) {
    const std::optional<int> number = ParsePort(port);
    if (!number) {
      *error = kBadPort;
      return std::nullopt;
    }
    address.port = *number;
  }
  return address;
}

WirelessRequest ReadWirelessForm(std::string_view ip, std::string_view port, std::string_view code) {
  WirelessRequest request;
  ip = core::Trim(ip);
  port = core::Trim(port);
  code = core::Trim(code);
  std::string_view host = ip;
  // The port has its own box, so the IP box holds only a host. Brackets around an IPv6 literal are
  // dropped, but "[]" is left as is and then fails.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!ValidHost(host)) {
    request.error = kBadHost;
    return request;
  }
  request.address.host = std::string(host);
  // The port is checked before the code, so a bad port is reported even when pairing.
  if (!port.empty()) {
    const std::optional<int> number = ParsePort(port);
    if (!number) {
      request.error = kBadPort;
      return request;
    }
    request.address.port = *number;
  }
  if (code.empty()) {
    request.kind = WirelessRequest::Kind::kConnect;
    return request;
  }
  // A code needs the port typed, because 5555 is never a pairing port here; the code's format is
  // checked only after that.
  if (port.empty()) {
    request.error = "配对时须填写配对端口号！请在设备的“使用配对码配对设备”窗口中查看。";
    return request;
  }
  if (!ValidPairingCode(code)) {
    request.error = "配对码无效！配对码为6位数字。";
    return request;
  }
  request.kind = WirelessRequest::Kind::kPair;
  request.code = std::string(code);
  return request;
}

ConnectOutcome ClassifyConnectAnswer(std::string_view output) {
  // Line starts only: a host name may itself hold the word "connected".
  bool authorisation = false;
  // The first line reporting a connection decides, even after an earlier "failed to authenticate"
  // line.
  for (std::string_view line : Split(output, '\n')) {
    line = core::Trim(line);
    if (StartsWith(line, "connected to ") || StartsWith(line, "already connected to ")) {
      return ConnectOutcome::kConnected;
    }
    if (StartsWith(line, "failed to authenticate to ")) authorisation = true;
  }
  return authorisation ? ConnectOutcome::kAuthorisation : ConnectOutcome::kFailed;
}

ConnectOutcome JudgeConnect(std::string_view connect_output, const std::vector<core::ListedDevice>& listed,
                            std::string_view serial) {
  const ConnectOutcome answer = ClassifyConnectAnswer(connect_output);
  if (answer != ConnectOutcome::kConnected) return answer;
  // The first listed entry with this serial decides; no entry at all counts as failed.
  for (const core::ListedDevice& device : listed) {
    if (device.serial != serial) continue;
    if (device.state == "device") return ConnectOutcome::kConnected;
    if (device.state == "unauthorized" || device.state == "authorizing")
      return ConnectOutcome::kAuthorisation;
    return ConnectOutcome::kFailed;
  }
  return ConnectOutcome::kFailed;
}

PairOutcome ClassifyPairAnswer(std::string_view output) {
  for (std::string_view line : Split(output, '\n')) {
    line = core::Trim(line);
    if (StartsWith(line, "Successfully paired to ")) return PairOutcome::kPaired;
    // Matched as a whole trimmed line, not as a prefix.
    if (line == "adb: unknown command pair") return PairOutcome::kUnsupported;
  }
  // Some older builds print their whole help instead; it lists no pair command.
  const bool help = output.find("Android Debug Bridge version") != std::string_view::npos &&
                    output.find("global options:") != std::string_view::npos;
  // Spaces on both sides keep a word that merely contains "pair" from counting as the command.
  if (help && output.find(" pair ") == std::string_view::npos) return PairOutcome::kUnsupported;
  return PairOutcome::kFailed;
}

}  // namespace bw::device
