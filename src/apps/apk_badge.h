// An APK's identity as aapt's "dump badging" prints it: label, package, version, SDK levels and ABIs, cut
// out of the tool's text and worded for the app page's information box.
#pragma once

#include <string>
#include <string_view>

namespace bw::apps {

struct ApkBadge {
  std::string label;
  std::string package_name;
  std::string version_text;     // "1.2.3(123)": version name, then the code in parentheses
  std::string min_sdk_text;     // "21(Android 5.0)"
  std::string target_sdk_text;  // same form
  std::string abi_text;         // "64位/32位", "x86_64/x86", "32位" for a package without native code

  bool operator==(const ApkBadge&) const = default;
};

// What the information box shows for a file aapt cannot read as a package.
inline constexpr std::string_view kInvalidApkText = "非法的APK程序";

// The Android release of an API level ("5.0" for 21, "12" for 31 and 32); "?" for 0 and below and for
// levels newer than the table knows.
std::string AndroidVersionName(long api_level);

// The integer an SDK field stands for: its leading decimal digits (after an optional sign); 0 when it has
// none ("", "R", "Tiramisu").
long SdkLevelFromText(std::string_view text);

// The fields of a badging output. Accepts any bytes and \n, \r\n or \r\r\n line ends; invalid UTF-8 becomes
// U+FFFD. Missing fields are empty; the SDK texts then read "(Android ?)" and the ABI text "32位".
ApkBadge ParseBadging(std::string_view tool_output);

// The six-line text of the information box ("应用名：…" to "架构：…"), lines joined with "\n".
std::string FormatApkInfo(const ApkBadge& badge);

}  // namespace bw::apps
