/*
 * Builds an APK by writing a manifest, string resources and optional native-library files into a
 * temporary folder, then running aapt package on it and, when ABIs are given, aapt add to put the
 * library files into the archive. WorkFolder owns that folder for one BuildApk call and deletes it
 * on every return path. Text placed in XML goes through XmlEscaped, and the label also goes
 * through ResourceString first to apply aapt's escapes. Run turns a failed tool run into its
 * command line and output in *error.
 */
#include "sample/apk_builder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/command_runner.h"

namespace bw::sample {

namespace {

namespace fs = std::filesystem;

// aapt's sources are written into a private folder that goes away with the build.
class WorkFolder {
 public:
  // When the system's temp folder cannot be found, /tmp is used; if mkdtemp fails, path_ stays
  // empty, and BuildApk checks for that before it writes anything.
  WorkFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "bw-apk-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path target(path);
  // Folders such as res/values-<language> or lib/<abi> are made on demand; a failure here shows up
  // only as the stream failing.
  fs::create_directories(target.parent_path(), ec);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << bytes;
  // False when the file could not be opened or fully written.
  return static_cast<bool>(out);
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// aapt reads string resources with its own escapes: quotes and backslashes need a backslash, and a leading
// @ or ? would make the text a reference.
std::string ResourceString(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Example: the label @Bob's becomes \@Bob\'s before XML escaping; an @ or ? later in the text
    // is left as it is.
    if (c == '\\' || c == '\'' || c == '"' || (i == 0 && (c == '@' || c == '?'))) out += '\\';
    out += c;
  }
  return XmlEscaped(out);
}

std::string StringsXml(const std::string& label) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n  <string name=\"app_name\">" +
         ResourceString(label) + "</string>\n</resources>\n";
}

bool Run(const core::Command& command, std::string* error) {
  core::CommandResult result = core::RunCommand(command);
  // A tool that exits with a non-zero status, or ends any way other than exiting, counts as
  // failed.
  if (result.end == core::RunEnd::kExited && result.exit_status == 0) return true;
  if (error) *error = command.ToString() + "\n" + result.error + result.output;
  return false;
}

}  // namespace

std::string SplitApkPath(const std::string& out_path, const std::string& language) {
  std::string stem = out_path;
  // Example: out.apk with language fr gives out_fr.apk; a path without the .apk ending is kept
  // whole, so demo gives demo_fr.apk.
  if (stem.size() > 4 && stem.substr(stem.size() - 4) == ".apk") stem.resize(stem.size() - 4);
  return stem + "_" + language + ".apk";
}

bool BuildApk(const ApkSpec& recipe, const std::string& out_path, std::string* error) {
  WorkFolder work;
  if (work.path().empty()) {
    if (error) *error = "cannot create a working folder";
    return false;
  }
  const std::string manifest =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
      "    package=\"" +
      XmlEscaped(recipe.package) + "\" android:versionCode=\"" + std::to_string(recipe.version_code) +
      "\" android:versionName=\"" + XmlEscaped(recipe.version_name) +
      "\">\n"
      "  <uses-sdk android:minSdkVersion=\"" +
      std::to_string(recipe.min_sdk) + "\" android:targetSdkVersion=\"" + std::to_string(recipe.target_sdk) +
      "\" />\n"
      "  <application android:label=\"@string/app_name\" />\n"
      "</manifest>\n";
  // The && chain stops writing at the first failure, and the loops below keep written false once
  // it is false.
  bool written = WriteTextFile(work.File("AndroidManifest.xml"), manifest) &&
                 WriteTextFile(work.File("res/values/strings.xml"), StringsXml(recipe.label));
  for (const std::string& language : recipe.split_languages) {
    written = written && WriteTextFile(work.File("res/values-" + language + "/strings.xml"),
                                       StringsXml(recipe.label + " (" + language + ")"));
  }
  for (const std::string& abi : recipe.abis) {
    // The package only needs the file's path; its bytes just begin with the ELF magic.
    written = written && WriteTextFile(work.File("lib/" + abi + "/libdemo.so"),
                                       "\x7f"
                                       "ELF not really\n");
  }
  if (!written) {
    if (error) *error = "cannot write the package sources";
    return false;
  }

  // -f overwrites an existing out_path, and -I links against the framework resources that
  // BW_FRAMEWORK_RES names.
  core::Command package{"aapt",
                        {"package", "-f", "-M", work.File("AndroidManifest.xml"), "-S", work.File("res"),
                         "-I", BW_FRAMEWORK_RES, "-F", out_path},
                        {}};
  // Each --split makes aapt write that language's resources into a separate APK next to out_path,
  // named as SplitApkPath gives.
  for (const std::string& language : recipe.split_languages) {
    package.args.push_back("--split");
    package.args.push_back(language);
  }
  if (!Run(package, error)) return false;

  if (!recipe.abis.empty()) {
    // aapt add stores each file under the path it is given, so it runs inside the folder that holds lib/.
    core::Command add{"aapt", {"add", fs::absolute(out_path).string()}, work.path()};
    for (const std::string& abi : recipe.abis) add.args.push_back("lib/" + abi + "/libdemo.so");
    if (!Run(add, error)) return false;
  }
  return true;
}

}  // namespace bw::sample
