#include "apps/apk_badge.h"

#include <climits>

#include "core/encoding.h"
#include "core/text.h"
#include "core/tool_output.h"

namespace bw::apps {

namespace {

struct Release {
  long first_level;  // this row covers first_level up to the next row's first_level - 1
  const char* name;
};

// Ascending; levels below the first row and from the last row on read "?".
constexpr Release kReleases[] = {
    {1, "1"},   {2, "1.1"},  {3, "1.5"},      {4, "1.6"},  {5, "2.0-2.1"}, {8, "2.2"},  {9, "2.3"},
    {11, "3"},  {14, "4.0"}, {16, "4.1-4.3"}, {19, "4.4"}, {21, "5.0"},    {22, "5.1"}, {23, "6"},
    {24, "7"},  {25, "7.1"}, {26, "8.0"},     {27, "8.1"}, {28, "9.0"},    {29, "10"},  {30, "11"},
    {31, "12"}, {33, "13"},  {34, "14"},      {35, "15"},  {36, "?"},
};

// The rest of the line after the first line that starts with marker; false when no line does.
bool LineAfter(std::string_view text, std::string_view marker, std::string_view* rest) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.substr(0, marker.size()) == marker) {
      *rest = line.substr(marker.size());
      return true;
    }
    pos = end + 1;
  }
  return false;
}

// aapt writes a label as the rest of its line up to a closing quote, escaping backslash, double quote and
// line break; a label may hold single quotes of its own, so the closing quote is the line's last one.
std::string ReadLabel(std::string_view text) {
  std::string_view rest;
  if (!LineAfter(text, "application-label:'", &rest)) {
    // Not at a line start (glued to other output): read it as far as the first closing quote.
    return core::TextBetween(text, core::kBadgingLabelMarker, "'");
  }
  size_t close = rest.rfind('\'');
  if (close == std::string_view::npos) return {};
  std::string_view escaped = rest.substr(0, close);
  std::string label;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 1 < escaped.size()) {
      char next = escaped[i + 1];
      if (next == '\\' || next == '"') {
        label += next;
        ++i;
        continue;
      }
      if (next == 'n') {
        label += '\n';
        ++i;
        continue;
      }
    }
    label += escaped[i];
  }
  return label;
}

// The quoted ABIs of the native-code line without the outer quotes: "arm64-v8a' 'armeabi-v7a".
std::string ReadNativeCode(std::string_view text) {
  std::string_view rest;
  if (!LineAfter(text, core::kBadgingNativeCodeMarker, &rest)) return {};
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty() || rest.back() != '\'') return {};
  rest.remove_suffix(1);
  return std::string(rest);
}

std::string SdkText(std::string_view text, std::string_view marker) {
  std::string level = core::TextBetween(text, marker, "'");
  return level + "(Android " + AndroidVersionName(SdkLevelFromText(level)) + ")";
}

}  // namespace

std::string AndroidVersionName(long api_level) {
  const char* name = "?";
  for (const Release& release : kReleases) {
    if (api_level < release.first_level) break;
    name = release.name;
  }
  return name;
}

long SdkLevelFromText(std::string_view text) { return core::LeadingInteger(text); }

ApkBadge ParseBadging(std::string_view tool_output) {
  const std::string text = core::Utf8ToText(core::NormaliseLineEnds(tool_output));
  ApkBadge badge;
  badge.label = ReadLabel(text);
  badge.package_name = core::TextBetween(text, core::kBadgingPackageMarker, "'");
  badge.version_text = core::TextBetween(text, core::kBadgingVersionNameMarker, "'") + "(" +
                       core::TextBetween(text, core::kBadgingVersionCodeMarker, "'") + ")";
  badge.min_sdk_text = SdkText(text, core::kBadgingSdkMarker);
  badge.target_sdk_text = SdkText(text, core::kBadgingTargetSdkMarker);
  // armeabi-v7a before armeabi, or the longer name would be cut into "ARM-v7a".
  badge.abi_text =
      core::ReplaceTexts(ReadNativeCode(text),
                         {{"' '", "/"}, {"arm64-v8a", "64位"}, {"armeabi-v7a", "32位"}, {"armeabi", "ARM"}});
  if (badge.abi_text.empty()) badge.abi_text = "32位";
  return badge;
}

std::string FormatApkInfo(const ApkBadge& badge) {
  return "应用名：" + badge.label + "\n包名：" + badge.package_name + "\n软件版本：" + badge.version_text +
         "\n最低兼容：" + badge.min_sdk_text + "\n最优支持：" + badge.target_sdk_text + "\n架构：" +
         badge.abi_text;
}

}  // namespace bw::apps
