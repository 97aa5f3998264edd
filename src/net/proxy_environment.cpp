#include "net/proxy_environment.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/text.h"

namespace bw::net {
namespace {

// An IPv4 or IPv6 address as 16 bytes (IPv4 in the first 4) with its family's bit count.
struct Address {
  std::array<std::uint8_t, 16> bytes{};
  int bits = 0;
};

// The pieces between separators, empty ones kept (so "1..2" has three).
std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  for (size_t end; (end = text.find(separator, pos)) != std::string_view::npos; pos = end + 1) {
    pieces.push_back(text.substr(pos, end - pos));
  }
  pieces.push_back(text.substr(pos));
  return pieces;
}

// Dotted-quad IPv4 (four decimal parts of 0–255) or IPv6 in hex groups with at most one "::" (no IPv4 tail).
std::optional<Address> ParseAddress(std::string_view text) {
  Address address;
  auto number = [](std::string_view part, int base, unsigned limit, unsigned* value) {
    if (part.empty() || part.size() > (base == 10 ? 3u : 4u)) return false;
    *value = 0;
    for (char c : part) {
      const int digit = c >= '0' && c <= '9'                 ? c - '0'
                        : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                             : -1;
      if (digit < 0) return false;
      *value = *value * base + static_cast<unsigned>(digit);
    }
    return *value <= limit;
  };
  if (text.find(':') == std::string_view::npos) {
    const std::vector<std::string_view> parts = Pieces(text, '.');
    if (parts.size() != 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
      unsigned value = 0;
      if (!number(parts[i], 10, 255, &value)) return std::nullopt;
      address.bytes[i] = static_cast<std::uint8_t>(value);
    }
    address.bits = 32;
    return address;
  }
  const size_t gap = text.find("::");
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
    return std::nullopt;
  auto groups = [&](std::string_view part, std::vector<unsigned>* out) {
    if (part.empty()) return true;
    for (std::string_view group : Pieces(part, ':')) {
      unsigned value = 0;
      if (!number(group, 16, 0xFFFF, &value)) return false;
      out->push_back(value);
    }
    return true;
  };
  std::vector<unsigned> head, tail;
  if (gap == std::string_view::npos) {
    if (!groups(text, &head) || head.size() != 8) return std::nullopt;
  } else if (!groups(text.substr(0, gap), &head) || !groups(text.substr(gap + 2), &tail) ||
             head.size() + tail.size() > 7) {
    return std::nullopt;
  }
  for (size_t i = 0; i < head.size(); ++i) {
    address.bytes[2 * i] = static_cast<std::uint8_t>(head[i] >> 8);
    address.bytes[2 * i + 1] = static_cast<std::uint8_t>(head[i] & 0xFF);
  }
  for (size_t i = 0; i < tail.size(); ++i) {
    const size_t at = 8 - tail.size() + i;
    address.bytes[2 * at] = static_cast<std::uint8_t>(tail[i] >> 8);
    address.bytes[2 * at + 1] = static_cast<std::uint8_t>(tail[i] & 0xFF);
  }
  address.bits = 128;
  return address;
}

bool SamePrefix(const Address& a, const Address& b, int bits) {
  for (int i = 0; i < bits; ++i) {
    const int mask = 0x80 >> (i % 8);
    if ((a.bytes[i / 8] & mask) != (b.bytes[i / 8] & mask)) return false;
  }
  return true;
}

bool IsLoopback(const std::string& host, const std::optional<Address>& address) {
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  if (!address) return false;
  if (address->bits == 32) return address->bytes[0] == 127;
  static const Address kIpv6Loopback = *ParseAddress("::1");
  return SamePrefix(*address, kIpv6Loopback, 128);
}

// One no_proxy entry against the host (lower case, no brackets, no trailing dot).
bool EntryNames(std::string entry, const std::string& host, const std::optional<Address>& address) {
  if (entry.starts_with('[') && entry.ends_with(']')) entry = entry.substr(1, entry.size() - 2);
  if (address) {
    const size_t slash = entry.find('/');
    const std::optional<Address> range = ParseAddress(entry.substr(0, slash));
    if (!range || range->bits != address->bits) return false;
    int bits = range->bits;
    if (slash != std::string::npos) {
      const std::string count = entry.substr(slash + 1);
      if (count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != std::string::npos)
        return false;
      bits = std::stoi(count);
      if (bits > range->bits) return false;
    }
    return SamePrefix(*address, *range, bits);
  }
  if (entry.starts_with('.')) entry.erase(0, 1);
  if (entry.ends_with('.')) entry.pop_back();
  if (entry.empty()) return false;
  return host == entry ||
         (host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.');
}

bool NoProxyNames(std::string_view list, const std::string& host, const std::optional<Address>& address) {
  size_t pos = 0;
  while (pos < list.size()) {
    const size_t end = list.find_first_of(", \t", pos);
    const std::string entry =
        core::AsciiLower(list.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (entry == "*") return true;
    if (!entry.empty() && EntryNames(entry, host, address)) return true;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return false;
}

const char* FirstSet(const EnvironmentLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = env(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

std::string ProxyFromEnvironment(std::string_view scheme, std::string_view host_text,
                                 const EnvironmentLookup& env) {
  std::string host = core::AsciiLower(host_text);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  if (host.ends_with('.')) host.pop_back();
  const std::optional<Address> address = ParseAddress(host);
  if (host.empty() || IsLoopback(host, address)) return {};
  const char* proxy =
      scheme == "https" ? FirstSet(env, {"https_proxy", "HTTPS_PROXY"}) : FirstSet(env, {"http_proxy"});
  if (proxy == nullptr) proxy = FirstSet(env, {"all_proxy", "ALL_PROXY"});
  if (proxy == nullptr) return {};
  if (const char* no_proxy = FirstSet(env, {"no_proxy", "NO_PROXY"})) {
    if (NoProxyNames(no_proxy, host, address)) return {};
  }
  return proxy;
}

}  // namespace bw::net
