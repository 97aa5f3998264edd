/*
 * Builds fastboot command lines and reads fastboot's answers. Each public builder checks its own
 * inputs, then hands a word list to Fastboot. Fastboot refuses an empty serial, puts "-s SERIAL"
 * first, adds "--" when a word could pass for an option, and names the fastboot program in
 * tool_dir. The readers work on captured output text. JudgeFastbootAnswer looks for failure and
 * success markers. ParseUserdataSizeGb pulls out the getvar value with the help of HexDigit and
 * HexToInt64, and SizeText formats the result for display.
 */
#include "fastboot/fastboot_commands.h"

#include <charconv>
#include <utility>
#include <vector>

#include "core/tools.h"

namespace bw::fastboot {
namespace {

core::Command Fastboot(const std::string& tool_dir, const std::string& serial,
                       std::vector<std::string> words) {
  if (serial.empty()) return {};
  std::vector<std::string> args = {"-s", serial};
  // fastboot looks for options among all its arguments (GNU getopt): a typed unlock code "-w" would read as
  // "wipe userdata". "--" ends the options, added only when a word needs it.
  for (const std::string& word : words) {
    // A single "--" goes right after "-s SERIAL" and before every word, so {"oem", "unlock", "-w"}
    // becomes -s SERIAL -- oem unlock -w. {"oem", "unlock", "1234"} gets no "--" at all.
    if (!word.empty() && word.front() == '-') {
      args.emplace_back("--");
      break;
    }
  }
  for (std::string& word : words) args.push_back(std::move(word));
  return core::Command{core::ToolProgram(tool_dir, core::kFastbootTool), std::move(args), {}};
}

// Gives 0 to 15 for a hex digit in either case and -1 for anything else. Callers use the -1 both
// to skip separators and to reject text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

bool IsPartitionName(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

core::Command FastbootFlash(const std::string& tool_dir, const std::string& serial,
                            const std::string& partition, const std::string& image_path) {
  // Both checks come before Fastboot, so a bad partition name gives an empty Command, just as an
  // empty serial does. The image path goes through core::PathArgument before it becomes a word.
  if (image_path.empty() || !IsPartitionName(partition)) return {};
  return Fastboot(tool_dir, serial, {"flash", partition, core::PathArgument(image_path)});
}

core::Command FastbootBoot(const std::string& tool_dir, const std::string& serial,
                           const std::string& image_path) {
  if (image_path.empty()) return {};
  return Fastboot(tool_dir, serial, {"boot", core::PathArgument(image_path)});
}

core::Command FastbootFormat(const std::string& tool_dir, const std::string& serial,
                             const std::string& partition) {
  if (!IsPartitionName(partition)) return {};
  return Fastboot(tool_dir, serial, {"format", partition});
}

core::Command FastbootFlashingUnlock(const std::string& tool_dir, const std::string& serial) {
  return Fastboot(tool_dir, serial, {"flashing", "unlock"});
}

core::Command FastbootOemUnlock(const std::string& tool_dir, const std::string& serial) {
  return Fastboot(tool_dir, serial, {"oem", "unlock"});
}

core::Command FastbootOemUnlockWithCode(const std::string& tool_dir, const std::string& serial,
                                        const std::string& code) {
  return Fastboot(tool_dir, serial, {"oem", "unlock", code});
}

core::Command FastbootUserdataSize(const std::string& tool_dir, const std::string& serial) {
  return Fastboot(tool_dir, serial, {"getvar", "partition-size:userdata"});
}

uint64_t HexToInt64(std::string_view text) {
  uint64_t value = 0;
  int placed = 0;
  // Walks from the last character back, so the digits nearest the end fill the lowest nibbles. The
  // placed < 16 limit keeps every shift below 64 bits. Traced: "0x1bc2ffb000" places ten digits
  // and gives 119235653632.
  for (size_t i = text.size(); i > 0 && placed < 16; --i) {
    const int digit = HexDigit(text[i - 1]);
    if (digit < 0) continue;
    value |= static_cast<uint64_t>(digit) << (4 * placed);
    ++placed;
  }
  return value;
}

FastbootVerdict JudgeFastbootAnswer(std::string_view output) {
  // Failure is checked first, so output that printed "OKAY" for sending and then "FAILED" for
  // writing counts as failed.
  if (Contains(output, "FAILED") || Contains(output, "fastboot: error:")) return FastbootVerdict::kFailed;
  if (Contains(output, "OKAY") || Contains(output, "Finished") || Contains(output, "finished."))
    return FastbootVerdict::kOkay;
  return FastbootVerdict::kNoAnswer;
}

std::optional<double> ParseUserdataSizeGb(std::string_view output) {
  constexpr std::string_view kKey = "partition-size:userdata:";
  const size_t at = output.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = output.substr(at + kKey.size());
  // Only the rest of the key's own line counts, whichever of \r or \n ends it.
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  // The hex form needs "0x", at least one digit after it, and nothing but digits. HexToInt64
  // receives the whole text and skips the "x". For example, 119235653632 bytes comes out here as
  // 119.235653632.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    for (char c : rest.substr(2))
      if (HexDigit(c) < 0) return std::nullopt;
    return static_cast<double>(HexToInt64(rest)) / 1e9;
  }
  uint64_t decimal = 0;
  // from_chars must consume the whole text, so "0x" alone or "12 GB" gives nullopt. "119235" gives
  // 0.119235 after the division by 1e6.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), decimal);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return static_cast<double>(decimal) / 1e6;
}

std::string SizeText(double gigabytes) {
  char buffer[64];
  // With no precision given, to_chars writes the shortest form that reads back exactly. The
  // 64-character buffer is far more than a double's shortest form needs.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, gigabytes);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

}  // namespace bw::fastboot
