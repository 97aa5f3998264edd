// Real APKs built with the system's `aapt package` against the installed framework resources, so
// `aapt dump badging` prints for them what it prints for a published package. The sample store content and
// the tests both build theirs here.
#pragma once

#include <string>
#include <vector>

namespace bw::sample {

struct ApkSpec {
  std::string package = "com.example.demo";
  std::string label = "Demo";  // UTF-8; Chinese, emoji, quotes and backslashes are kept
  std::string version_name = "1.0";
  int version_code = 1;
  int min_sdk = 21;
  int target_sdk = 29;
  std::vector<std::string> abis;  // each adds lib/<abi>/libdemo.so, which badging lists as native-code
  // Language splits: each adds a label translation that aapt moves into its own file
  // "<out>_<language>.apk" (a split APK of the same package: split='config.<language>', no label).
  std::vector<std::string> split_languages;
};

// Builds the APK at out_path (its folder must exist). False with the tool's output in *error on failure.
bool BuildApk(const ApkSpec& recipe, const std::string& out_path, std::string* error);

// The path of a language split written next to out_path by BuildApk.
std::string SplitApkPath(const std::string& out_path, const std::string& language);

}  // namespace bw::sample
