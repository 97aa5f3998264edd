#include "apps/posix/file_association_posix.h"

#include "apps/tool_runs.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace bw::apps {

namespace {

constexpr std::string_view kDefaultsSection = "[Default Applications]";

// One argument of an Exec key: bare when it holds no reserved character (some readers of the key do not
// undo quotes), else in double quotes with ", `, $ and \ escaped; then the key's own string escaping (a
// backslash doubled) and a literal % written as %%.
std::string ExecArgument(const std::string& value) {
  const bool plain = !value.empty() && value.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos;
  std::string quoted = plain ? "" : "\"";
  for (char c : value) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  if (!plain) quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

bool IsOurType(std::string_view line) {
  for (const char* type : {kApkMimeType, kApkOneMimeType}) {
    const std::string key = std::string(type) + "=";
    if (line.rfind(key, 0) == 0) return true;
  }
  return false;
}

}  // namespace

XdgFolders XdgFoldersFromEnvironment() { return {platform::UserDataDir(), platform::UserConfigDir()}; }

std::string DesktopEntryText(const std::string& program, const std::string& icon_path) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Bridgewick\n"
      "Comment=Android应用程序包\n"
      "Exec=" +
      ExecArgument(program) +
      " %f\n"
      "Terminal=false\n"
      "Categories=Utility;\n"
      "MimeType=" +
      std::string(kApkMimeType) + ";" + kApkOneMimeType + ";\n";
  if (!icon_path.empty()) text += "Icon=" + icon_path + "\n";
  return text;
}

std::string MimePackageText() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kApkOneMimeType +
         "\">\n"
         "    <comment>Android应用程序包</comment>\n"
         "    <sub-class-of type=\"" +
         kApkMimeType +
         "\"/>\n"
         "    <glob pattern=\"*.apk.1\" weight=\"60\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string MimeAppsWithDefaults(const std::string& existing) {
  const std::string ours = std::string(kApkMimeType) + "=" + kDesktopEntryName + "\n" + kApkOneMimeType +
                           "=" + kDesktopEntryName + "\n";
  std::string out;
  bool in_defaults = false;
  bool placed = false;
  for (const std::string_view line : core::SplitLines(existing)) {
    if (!line.empty() && line.front() == '[') {
      in_defaults = line == kDefaultsSection;
      out.append(line) += '\n';
      if (in_defaults && !placed) {
        out += ours;
        placed = true;
      }
      continue;
    }
    if (in_defaults && IsOurType(line)) continue;  // replaced by ours
    out.append(line) += '\n';
  }
  if (!placed) {
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += std::string(kDefaultsSection) + "\n" + ours;
  }
  return out;
}

AssociationReport AssociateApkFiles(core::CommandRunner& runner, const std::string& program,
                                    const std::string& icon_path, const core::RunControl& control) {
  return AssociateApkFilesIn(runner, XdgFoldersFromEnvironment(), program, icon_path, control);
}

AssociationReport AssociateApkFilesIn(core::CommandRunner& runner, const XdgFolders& folders,
                                      const std::string& program, const std::string& icon_path,
                                      const core::RunControl& control) {
  AssociationReport report;
  auto fail = [&report](std::string what) { report.failures.push_back(std::move(what)); };
  if (folders.data_home.empty() || folders.config_home.empty()) {
    fail("找不到用户的数据文件夹（HOME 未设置）");
    return report;
  }
  if (program.find('\n') != std::string::npos || icon_path.find('\n') != std::string::npos) {
    fail("程序路径含有换行符，无法写入桌面文件");
    return report;
  }
  const std::string applications = folders.data_home + "/applications";
  const std::string mime = folders.data_home + "/mime";
  const std::string packages = mime + "/packages";
  auto write = [&](const std::string& folder, const std::string& path, const std::string& bytes) {
    if (!core::CreateDirectoryTree(folder) || !core::WriteFileAtomic(path, bytes)) fail("无法写入 " + path);
  };
  write(applications, applications + "/" + kDesktopEntryName, DesktopEntryText(program, icon_path));
  write(packages, packages + "/" + kMimePackageName, MimePackageText());
  const std::string mimeapps = folders.config_home + "/mimeapps.list";
  std::string existing;
  core::ReadFileBytes(mimeapps, &existing);  // a missing file is an empty one
  write(folders.config_home, mimeapps, MimeAppsWithDefaults(existing));

  auto refresh = [&](const char* tool, const std::string& folder, bool required) {
    const std::string program_path = platform::FindOnPath(tool);
    if (program_path.empty()) {
      if (required) fail(std::string("找不到 ") + tool + "（请安装 shared-mime-info）");
      return;
    }
    const ToolRun run = RunUnder(runner, core::Command{program_path, {folder}, {}},
                                 WithLimit(control, std::chrono::seconds(60)));
    if (!run.completed || run.exit_status != 0) fail(std::string(tool) + "：" + run.Log());
  };
  // The glob for *.apk.1 is only known once the user's MIME database is rebuilt.
  refresh("update-mime-database", mime, true);
  // Optional: the default-application lines work without the desktop database's cache.
  refresh("update-desktop-database", applications, false);
  report.ok = report.failures.empty();
  return report;
}

}  // namespace bw::apps
