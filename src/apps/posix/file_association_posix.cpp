/*
 * Writes the files that make the program the APK handler below the user's XDG folders, then
 * rebuilds the databases that read them. AssociateApkFilesIn first asks PackageEntryFor whether
 * the packaged desktop entry already starts this executable. That check parses entries with
 * ReadDesktopEntryKeys and undoes their Exec quoting. Only when the packaged entry does not
 * qualify does it write its own entry, whose Exec key ExecArgument quotes. Either way it writes
 * the MIME package and rewrites mimeapps.list through MimeAppsWithDefaults, naming the chosen
 * entry, then runs update-mime-database and, if an applications folder exists,
 * update-desktop-database.
 */
#include "apps/posix/file_association_posix.h"

#include <filesystem>
#include <system_error>

#include "apps/tool_runs.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace bw::apps {

namespace {

// Matched only as an exact, untrimmed line, so a header with spaces around it counts as another
// section.
constexpr std::string_view kDefaultsSection = "[Default Applications]";

// One argument of an Exec key: bare when it holds no reserved character (some readers of the key do not
// undo quotes), else in double quotes with ", `, $ and \ escaped; then the key's own string escaping (a
// backslash doubled) and a literal % written as %%.
std::string ExecArgument(const std::string& value) {
  // Example: /opt/my app/bw holds a space and goes in double quotes; a$b becomes "a\$b" after the
  // first pass and "a\\$b" after the second, which doubles each backslash. An empty value is never
  // plain, so it is written as two quotes.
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
  // A prefix test for either type followed by '='; rfind at position 0 can only match at the start
  // of the line.
  for (const char* type : {kApkMimeType, kApkOneMimeType}) {
    const std::string key = std::string(type) + "=";
    if (line.rfind(key, 0) == 0) return true;
  }
  return false;
}

// A desktop-entry string value with its escapes (\s \n \t \r \\) undone.
std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value is kept; an escape not listed, including a doubled
    // backslash, yields the character after the backslash.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  return out;
}

// The first argument of an Exec value: a quoted one up to its closing quote (backslash escapes the next
// character), else up to the first blank; "%%" stands for "%".
std::string FirstExecArgument(std::string_view exec) {
  // Two layers are undone in turn: the key's string escapes here, then the argument quoting below,
  // mirroring the two passes of ExecArgument.
  const std::string value = UnescapeValue(exec);
  size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  std::string out;
  // Only a double quote opens a quoted argument; a quote that never closes takes the rest of the
  // value.
  if (value[i] != '"') {
    const size_t end = value.find_first_of(" \t", i);
    out = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
  } else {
    for (++i; i < value.size() && value[i] != '"'; ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
  }
  return core::ReplaceTexts(out, {{"%%", "%"}});
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent reports an error for a path that does not exist, so a missing file is never the
  // same file.
  return !a.empty() && !b.empty() && std::filesystem::equivalent(core::FsPath(a), core::FsPath(b), ec) && !ec;
}

}  // namespace

XdgFolders XdgFoldersFromEnvironment() {
  XdgFolders folders{platform::UserDataDir(), platform::UserConfigDir(), {}};
  for (const std::string& dir :
       platform::SplitSearchPath(platform::EnvironmentValue("XDG_DATA_DIRS").value_or(""))) {
    // Relative entries are dropped; when none remain, including when the variable is unset, the
    // two usual system folders stand in.
    if (platform::IsAbsolutePath(dir)) folders.data_dirs.push_back(dir);
  }
  if (folders.data_dirs.empty()) folders.data_dirs = {"/usr/local/share", "/usr/share"};
  return folders;
}

std::string LaunchCommand(const std::string& executable) {
  const std::string name = core::PathText(core::FsPath(executable).filename());
  // Example: /usr/bin/bw gives bw when PATH resolves bw to that very file; a copy elsewhere keeps
  // its full path.
  if (!name.empty() && SameFile(platform::FindOnPath(name), executable)) return name;
  return executable;
}

DesktopEntryKeys ReadDesktopEntryKeys(std::string_view text) {
  DesktopEntryKeys keys;
  bool in_main_group = false;
  for (const std::string_view raw : core::SplitLines(text)) {
    const std::string_view line = core::Trim(raw);
    if (!line.empty() && line.front() == '[') {
      // Each group header switches the reader, so only keys inside [Desktop Entry] count and the
      // next header ends that group.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = core::Trim(line.substr(0, equals));
    const std::string_view value = core::Trim(line.substr(equals + 1));
    // Keys compare exactly, so localised forms such as Exec[de] are ignored; a repeated Exec or
    // MimeType key replaces the earlier one, and MimeType clears its list first.
    if (key == "Exec") {
      keys.program = FirstExecArgument(value);
    } else if (key == "MimeType") {
      keys.mime_types.clear();
      for (const std::string& type : core::SplitText(value, ";")) {
        if (!core::Trim(type).empty()) keys.mime_types.emplace_back(core::Trim(type));
      }
    }
  }
  return keys;
}

std::string PackageEntryFor(const XdgFolders& folders, const std::string& executable) {
  std::vector<std::string> dirs{folders.data_home};
  dirs.insert(dirs.end(), folders.data_dirs.begin(), folders.data_dirs.end());
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/applications/" + kPackageEntryName;
    std::string text;
    // data_home is tried before data_dirs; empty folder names and unreadable files are passed
    // over.
    if (dir.empty() || !core::ReadFileBytes(path, &text)) continue;
    // The first entry found is the one the desktop uses, whatever it holds.
    const DesktopEntryKeys keys = ReadDesktopEntryKeys(text);
    bool lists_apk = false;
    for (const std::string& type : keys.mime_types) lists_apk = lists_apk || type == kApkMimeType;
    // Only the APK type itself must be listed; an entry without it, or without an Exec program,
    // gives empty without trying later folders.
    if (!lists_apk || keys.program.empty()) return {};
    const std::string program =
        keys.program.find('/') == std::string::npos ? platform::FindOnPath(keys.program) : keys.program;
    return SameFile(program, executable) ? path : std::string();
  }
  return {};
}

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

std::string MimeAppsWithDefaults(const std::string& existing, const std::string& entry_name) {
  const std::string ours =
      std::string(kApkMimeType) + "=" + entry_name + "\n" + kApkOneMimeType + "=" + entry_name + "\n";
  std::string out;
  bool in_defaults = false;
  bool placed = false;
  for (const std::string_view line : core::SplitLines(existing)) {
    // Our two lines go right after the first [Default Applications] header; a later header of that
    // name gets none, but its lines for our types are still dropped.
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
  // With no such section, one is appended at the end: for example, a file holding only [Added
  // Associations] and x=y keeps both lines, followed by the new header and our two lines.
  if (!placed) {
    if (!out.empty() && out.back() != '\n') out += "\n";
    out += std::string(kDefaultsSection) + "\n" + ours;
  }
  return out;
}

AssociationReport AssociateApkFiles(core::CommandRunner& runner, const std::string& executable,
                                    const std::string& icon_path, const core::RunControl& control) {
  return AssociateApkFilesIn(runner, XdgFoldersFromEnvironment(), executable, icon_path, control);
}

AssociationReport AssociateApkFilesIn(core::CommandRunner& runner, const XdgFolders& folders,
                                      const std::string& executable, const std::string& icon_path,
                                      const core::RunControl& control) {
  AssociationReport report;
  auto fail = [&report](std::string what) { report.failures.push_back(std::move(what)); };
  // These checks return at once; after them, a failure is recorded and the remaining steps still
  // run.
  if (folders.data_home.empty() || folders.config_home.empty()) {
    fail("找不到用户的数据文件夹（HOME 未设置）");
    return report;
  }
  if (executable.empty()) {
    fail("找不到正在运行的程序文件");
    return report;
  }
  // A newline would end the Exec or Icon line early and start a new key in the entry.
  if (executable.find('\n') != std::string::npos || icon_path.find('\n') != std::string::npos) {
    fail("程序路径含有换行符，无法写入桌面文件");
    return report;
  }
  const std::string applications = folders.data_home + "/applications";
  const std::string mime = folders.data_home + "/mime";
  const std::string packages = mime + "/packages";
  // Creates the folder tree, then replaces the file atomically; either failure is recorded with
  // the path, and the caller goes on.
  auto write = [&](const std::string& folder, const std::string& path, const std::string& bytes) {
    if (!core::CreateDirectoryTree(folder) || !core::WriteFileAtomic(path, bytes)) fail("无法写入 " + path);
  };
  const std::string our_entry = applications + "/" + kDesktopEntryName;
  report.package_entry = !PackageEntryFor(folders, executable).empty();
  // With the package's entry in charge, our own entry is not written; an old one is removed only
  // when its Exec program is no longer an executable file, and is otherwise left in place.
  if (report.package_entry) {
    // An entry an earlier version wrote for a program that is not there any more would stay in the
    // "open with" lists.
    std::string old;
    if (core::ReadFileBytes(our_entry, &old) &&
        !platform::IsExecutableFile(ReadDesktopEntryKeys(old).program)) {
      std::error_code ec;
      std::filesystem::remove(core::FsPath(our_entry), ec);
    }
  } else {
    write(applications, our_entry, DesktopEntryText(LaunchCommand(executable), icon_path));
  }
  write(packages, packages + "/" + kMimePackageName, MimePackageText());
  const std::string mimeapps = folders.config_home + "/mimeapps.list";
  std::string existing;
  // The read result is ignored: existing stays empty, so the defaults section is built from
  // scratch.
  core::ReadFileBytes(mimeapps, &existing);  // a missing file is an empty one
  write(folders.config_home, mimeapps,
        MimeAppsWithDefaults(existing, report.package_entry ? kPackageEntryName : kDesktopEntryName));

  // Each tool is looked up on PATH and given the folder as its only argument, with a 60-second
  // limit; a missing required tool, an incomplete run or a nonzero exit is recorded with its log.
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
  // Optional: the default-application lines work without the desktop database's cache. With the package's
  // entry the user may have no entries folder at all, and then no cache to refresh.
  if (core::IsDirectory(applications)) refresh("update-desktop-database", applications, false);
  // ok depends on the failures alone, so a failed run of the optional desktop-database refresh
  // also marks the whole association as failed.
  report.ok = report.failures.empty();
  return report;
}

}  // namespace bw::apps
