/*
 * Loads a device's installed apps through adb, as text produced by shell scripts built here and
 * read back by matching parsers. LoadUserApps runs the steps in order: a probe script whose output
 * ParseUserListProbe splits at section markers into ABIs, the package listing and whether a device
 * aapt answers; labels from the cache; an optional push of a local aapt; one streaming label run
 * read by LabelStream; then a cache save. LoadSystemApps makes one listing run and names apps by
 * NameLabel only. Each marker is shared by a script and its parser, so changing one side means
 * changing the other.
 */
#include "apps/app_lists.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "apps/apk_badge.h"
#include "apps/label_cache.h"
#include "apps/package_ops.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/files.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::apps {

namespace {

// The probe echoes this after each of its three parts; only a count of three marks the output as
// complete.
constexpr std::string_view kSection = "@@BW-SECTION@@";
// Printed by the probe only when the device aapt answered "v", by the label script when it cannot
// run, and before each label record ("@@BW-APK@@PATH=NAME").
constexpr std::string_view kAaptRuns = "@@BW-AAPT-RUNS@@";
constexpr std::string_view kAaptRefused = "@@BW-NO-AAPT@@";
constexpr std::string_view kRecord = "@@BW-APK@@";
constexpr std::chrono::milliseconds kListLimit = std::chrono::minutes(2);
constexpr std::chrono::milliseconds kPushLimit = std::chrono::minutes(5);
// Reading a label takes the device a fraction of a second; thousands of apps fit.
constexpr std::chrono::milliseconds kLabelLimit = std::chrono::minutes(30);

// Names come from device output and become part of a local path, so only 1 to 32 characters from
// [a-z0-9_-] pass: "arm64-v8a" passes, "../x" does not.
bool AbiNameValid(std::string_view abi) {
  if (abi.empty() || abi.size() > 32) return false;
  return std::all_of(abi.begin(), abi.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// "package:PATH=NAME" or "PATH=NAME" (the record of a label loop) → the package, when its name is valid.
bool ParseRecord(std::string_view text, InstalledPackage* out) {
  if (text.starts_with(core::kPackageLineMarker)) text.remove_prefix(core::kPackageLineMarker.size());
  std::string record(core::Trim(text));
  // The last "=" splits, since paths may hold "=": "/data/app/~~a=b/base.apk=com.x" gives "com.x".
  // A record without "=" is only a package name, and apk_path stays empty.
  const size_t equals = record.rfind('=');
  InstalledPackage entry;
  if (equals == std::string::npos) {
    entry.package = record;
  } else {
    entry.package = record.substr(equals + 1);
    entry.apk_path = record.substr(0, equals);
  }
  // out is written only on success, so a rejected record leaves it as it was.
  if (!core::IsAndroidPackageName(entry.package)) return false;
  *out = std::move(entry);
  return true;
}

std::string Listing(bool compat) {
  if (!compat) return "pm list packages -3 -f";
  // pm path prints "package:PATH", so this echoes "package:PATH=NAME" lines in the same form as
  // the -f listing; break keeps only the first path of a split APK.
  return "pm list packages -3 | while read -r l; do n=${l#package:}; for x in $(pm path \"$n\"); do "
         "echo \"$x=$n\"; break; done; done";
}

}  // namespace

std::vector<InstalledPackage> ParsePackageList(std::string_view pm_output) {
  std::vector<InstalledPackage> packages;
  for (std::string_view line : core::SplitLines(pm_output)) {
    if (!line.starts_with(core::kPackageLineMarker)) continue;
    InstalledPackage entry;
    if (ParseRecord(line, &entry)) packages.push_back(std::move(entry));
  }
  return packages;
}

std::string NameLabel(std::string_view package) {
  // "com.android.settings" gives "settings", then "SETTINGS"; only ASCII a to z are raised.
  const size_t dot = package.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string label(package.substr(dot + 1));
  for (char& c : label) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return label;
}

const char* LabelSourceName(LabelSource source) {
  switch (source) {
    case LabelSource::kCache:
      return "cache";
    case LabelSource::kDeviceAapt:
      return "aapt";
    case LabelSource::kName:
      break;
  }
  return "name";
}

std::string UserListScript(bool compat) {
  // The abilist property comes first and the single abi property second; the final marker shows
  // the script reached its end.
  return "getprop ro.product.cpu.abilist; getprop ro.product.cpu.abi; echo " + std::string(kSection) + "; " +
         Listing(compat) + "; echo " + std::string(kSection) + "; " + core::kDeviceAaptPath +
         " v >/dev/null 2>&1 && echo " + std::string(kAaptRuns) + "; echo " + std::string(kSection);
}

UserListProbe ParseUserListProbe(std::string_view output) {
  UserListProbe probe;
  int section = 0;
  std::set<std::string> seen_abis;
  std::string listing;
  // Lines are trimmed to compare them with markers, but the listing section keeps the raw line for
  // ParsePackageList.
  for (std::string_view raw : core::SplitLines(output)) {
    const std::string line(core::Trim(raw));
    if (line == kSection) {
      ++section;
      continue;
    }
    if (section == 0) {
      // "arm64-v8a,armeabi-v7a" from abilist, then "arm64-v8a" again from abi: the set drops the
      // repeat and keeps the order, preferred first.
      for (const std::string& abi : core::SplitText(line, ",")) {
        const std::string name(core::Trim(abi));
        if (AbiNameValid(name) && seen_abis.insert(name).second) probe.abis.push_back(name);
      }
    } else if (section == 1) {
      listing.append(raw) += '\n';
    } else if (section == 2 && line == kAaptRuns) {
      probe.device_aapt_runs = true;
    }
  }
  probe.packages = ParsePackageList(listing);
  probe.complete = section >= 3;
  return probe;
}

std::string LabelScript(const std::vector<InstalledPackage>& wanted, bool all_listed, bool compat) {
  const std::string aapt = core::kDeviceAaptPath;
  // When "$A v" fails, only the refusal marker is printed and the script exits with status 0.
  std::string script = "A=" + aapt + "; chmod 0755 $A 2>/dev/null; $A v >/dev/null 2>&1 || { echo " +
                       std::string(kAaptRefused) + "; exit 0; }; ";
  // One record per package in f ("PATH=NAME"): its marker line, then aapt's label line.
  const std::string record = "echo \"" + std::string(kRecord) +
                             "$f\"; $A d badging \"${f%=*}\" 2>/dev/null | grep '^application-label:'";
  if (all_listed)
    return script + Listing(compat) + " | while read -r l; do f=${l#package:}; " + record + "; done";
  script += "for f in";
  for (const InstalledPackage& entry : wanted)
    script += " " + core::QuoteForDeviceShell(entry.apk_path + "=" + entry.package);
  return script + "; do " + record + "; done";
}

// Only lines ended by "\n" are read; the rest waits in partial_ for the next chunk. A record is
// handed over only when the next record marker or Finish arrives, so its label line can still come
// in a later chunk.
std::vector<LabelStream::Label> LabelStream::Feed(std::string_view chunk) {
  std::vector<Label> done;
  partial_.append(chunk);
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1)
    TakeLine(partial_.substr(start, end - start), &done);
  partial_.erase(0, start);
  return done;
}

std::vector<LabelStream::Label> LabelStream::Finish() {
  std::vector<Label> done;
  // exchange empties partial_, so a second Finish adds nothing.
  if (!partial_.empty()) TakeLine(std::exchange(partial_, {}), &done);
  FlushRecord(&done);
  return done;
}

void LabelStream::FlushRecord(std::vector<Label>* done) {
  // Clearing the flag first means each record is emitted at most once.
  if (!have_record_) return;
  have_record_ = false;
  InstalledPackage entry;
  if (!ParseRecord(pending_record_, &entry)) return;
  std::string label;
  // Parsing the label line with ParseBadging decodes aapt's escapes the same way the information
  // box does.
  if (!pending_label_line_.empty()) label = ParseBadging(pending_label_line_).label;
  done->push_back({std::move(entry), std::move(label)});
}

void LabelStream::TakeLine(std::string line, std::vector<Label>* done) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
  if (line == kAaptRefused) {
    aapt_refused_ = true;
    return;
  }
  if (line.starts_with(kRecord)) {
    FlushRecord(done);
    pending_record_ = line.substr(kRecord.size());
    pending_label_line_.clear();
    have_record_ = true;
    return;
  }
  // Only the first label line of a record is kept; lines before any record are ignored.
  if (have_record_ && pending_label_line_.empty() && line.starts_with(core::kBadgingLabelMarker))
    pending_label_line_ = line + "\n";
}

std::string DeviceAaptIn(const std::string& tool_dir, const std::vector<std::string>& abis) {
  for (const std::string& abi : abis) {
    // An invalid name would form a path outside tool_dir + "device/", so it is skipped, not tried.
    if (!AbiNameValid(abi)) continue;
    const std::string path = tool_dir + "device/" + abi + "/aapt";
    if (core::FileExists(path) && !core::IsDirectory(path)) return path;
  }
  return {};
}

AppListResult LoadUserApps(core::CommandRunner& runner, const std::string& tool_dir,
                           const std::string& serial, const core::RunControl& control,
                           const UserAppsOptions& options, const AppListObserver& observer) {
  AppListResult result;
  const ToolRun probe_run =
      RunUnder(runner, core::AdbShell(tool_dir, serial, {UserListScript(options.compat)}),
               WithLimit(control, kListLimit));
  ++result.tool_runs;
  const UserListProbe probe = ParseUserListProbe(probe_run.text);
  // Output cut off before the third marker is treated as a failed listing, and the result carries
  // no apps.
  if (!probe_run.completed || !probe.complete) {
    result.error = probe_run.Log();
    return result;
  }

  LabelCache cache;
  if (!options.cache_path.empty()) cache = LabelCache::Load(options.cache_path);
  std::map<std::string, size_t> index;
  std::vector<InstalledPackage> unlabelled;
  for (const InstalledPackage& entry : probe.packages) {
    if (index.count(entry.package)) continue;  // a listing that names a package twice shows it once
    AppEntry app{entry.package, entry.apk_path, NameLabel(entry.package), LabelSource::kName};
    // In compat mode the cache is never consulted, so every package with a path goes to the label
    // run.
    const std::optional<std::string> cached =
        options.compat ? std::nullopt : cache.Find(entry.package, entry.apk_path);
    if (cached) {
      app.label = *cached;
      app.source = LabelSource::kCache;
    } else if (!entry.apk_path.empty()) {
      unlabelled.push_back(entry);
    }
    index[entry.package] = result.apps.size();
    result.apps.push_back(std::move(app));
  }
  result.ok = true;
  // listed fires before any push or label run, so the whole list can be shown before labels
  // arrive.
  if (observer.listed) observer.listed(result.apps);
  if (unlabelled.empty()) return result;

  // Without a working device aapt, a local build for the device ABI is pushed. If there is none,
  // or the push fails, the result still counts as ok, with cache and name labels.
  if (!probe.device_aapt_runs) {
    const std::string local_aapt = DeviceAaptIn(tool_dir, probe.abis);
    if (local_aapt.empty()) return result;
    const ToolRun push = RunUnder(runner, core::AdbPush(tool_dir, serial, local_aapt, core::kDeviceAaptPath),
                                  WithLimit(control, kPushLimit));
    ++result.tool_runs;
    if (!push.completed || push.exit_status != 0) return result;
  }

  std::string script = LabelScript(unlabelled, false, options.compat);
  // When naming each package would exceed the limit, the script loops over the whole listing
  // instead. total then counts every app, because each listed package yields a record.
  const bool all_listed = script.size() > kMaxLabelScriptBytes;
  if (all_listed) script = LabelScript({}, true, options.compat);
  const int total = static_cast<int>(all_listed ? result.apps.size() : unlabelled.size());
  int done = 0;
  bool cache_changed = false;
  LabelStream stream;
  auto take = [&](const std::vector<LabelStream::Label>& labels) {
    for (const LabelStream::Label& label : labels) {
      const auto found = index.find(label.package.package);
      // Records for packages missing from this listing, such as apps installed after the probe,
      // are neither counted nor shown.
      if (found == index.end()) continue;  // not in the listing this load showed
      ++done;
      AppEntry& app = result.apps[found->second];
      // An empty label leaves the cache or name label in place, but the package still counts
      // toward done.
      if (!label.label.empty()) {
        app.label = label.label;
        app.source = LabelSource::kDeviceAapt;
        cache.Put(app.package, label.package.apk_path, app.label);
        cache_changed = true;
      }
      // std::min keeps the reported progress at or below total.
      if (observer.labelled) observer.labelled(app, std::min(done, total), total);
    }
  };
  const core::ChunkObserver on_chunk = [&](std::string_view chunk) {
    take(stream.Feed(chunk));
    return false;
  };
  // The run's outcome is not checked: a run cut short keeps the labels read so far, and Finish
  // flushes the last record.
  runner.RunStreaming(core::AdbShell(tool_dir, serial, {script}), on_chunk, WithLimit(control, kLabelLimit));
  ++result.tool_runs;
  take(stream.Finish());
  // The cache file is written only when at least one new label was read.
  if (cache_changed && !options.cache_path.empty()) cache.Save(options.cache_path);
  return result;
}

AppListResult LoadSystemApps(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& serial, const core::RunControl& control) {
  AppListResult result;
  const ToolRun run = RunUnder(runner, core::AdbListPackages(tool_dir, serial, core::PackageSet::kSystem),
                               WithLimit(control, kListLimit));
  result.tool_runs = 1;
  const std::vector<InstalledPackage> packages = ParsePackageList(run.text);
  // An empty list from a run that failed is no answer, even when it failed without a word.
  if (!run.completed || (packages.empty() && (run.exit_status != 0 || OutputShowsFailure(run.text, {})))) {
    result.error = run.Log();
    if (result.error.empty()) result.error = "adb exited with status " + std::to_string(run.exit_status);
    return result;
  }
  std::set<std::string> seen;
  for (const InstalledPackage& entry : packages) {
    // The first entry of a package that is listed twice wins.
    if (!seen.insert(entry.package).second) continue;
    result.apps.push_back({entry.package, entry.apk_path, NameLabel(entry.package), LabelSource::kName});
  }
  result.ok = true;
  return result;
}

}  // namespace bw::apps
