/*
 * Tests listing a device's installed apps. ParsePackageList and ParseUserListProbe turn 'pm list
 * packages' text into package/path pairs and drop lines whose package names fail validation.
 * LabelStream reads '@@BW-APK@@' records and their 'application-label:' lines fed in arbitrary
 * chunks, and LabelScript builds the device shell loop that prints them. LoadUserApps runs these
 * against a fake adb: one probe run, then optionally an aapt push and a label loop. It reuses
 * LabelCache entries keyed by package and path and falls back to NameLabel. LoadSystemApps labels
 * system packages by name only.
 */
#include "apps/app_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/label_cache.h"
#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using testing::Args;

TEST(ParsePackageList, ReadsOldAndNewPathFormsAndSkipsHostileLines) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<InstalledPackage> want;
  };
  // The Android 11 case shows the package is split off at the last '=', since the path holds '='
  // itself. Name-only lines give an empty path. The hostile case drops ';', '$(' and backticks,
  // and a segment starting with a digit, yet keeps a space inside the path.
  const Case cases[] = {
      {"old path form",
       "package:/data/app/com.example.app-1/base.apk=com.example.app\n"
       "package:/data/app/com.tencent.mm-2/base.apk=com.tencent.mm\n",
       {{"com.example.app", "/data/app/com.example.app-1/base.apk"},
        {"com.tencent.mm", "/data/app/com.tencent.mm-2/base.apk"}}},
      {"Android 11 path form, = inside the path, CR LF",
       "package:/data/app/~~Xq2kq6QGpW2v7dR7bd8xOQ==/com.example.app-YzF8_0g3S6bmEcM2YzvKhA==/base.apk="
       "com.example.app\r\n",
       {{"com.example.app",
         "/data/app/~~Xq2kq6QGpW2v7dR7bd8xOQ==/com.example.app-YzF8_0g3S6bmEcM2YzvKhA==/base.apk"}}},
      {"names only, old line ends, no final line end, the framework's one-word name",
       "package:com.android.settings\r\r\npackage:android",
       {{"com.android.settings", ""}, {"android", ""}}},
      {"hostile and foreign lines are skipped",
       "WARNING: linker: something\n"
       "package:/data/app/x/base.apk=com.x;reboot\n"
       "package:$(id)\n"
       "package:/data/app/y/base.apk=`id`.x\n"
       "package:/data/app/a b/base.apk=com.ok.app\n"
       "package:/data/app/z/base.apk=com.1bad.start\n",
       {{"com.ok.app", "/data/app/a b/base.apk"}}},
      {"adb error", "error: device 'X1' not found\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePackageList(c.output), c.want) << c.name;
}

TEST(NameLabel, LastSegmentInUpperCase) {
  // Takes the text after the last dot and upper-cases it; a name without a dot gives an empty
  // label, not the whole name.
  EXPECT_EQ(NameLabel("com.android.settings"), "SETTINGS");
  EXPECT_EQ(NameLabel("com.example.my_App2"), "MY_APP2");
  EXPECT_EQ(NameLabel("android"), "");
}

TEST(ParseUserListProbe, ReadsAbisPackagesAndTheAaptCheck) {
  // Sections end with '@@BW-SECTION@@': ABI lines, then the package listing, then an optional
  // '@@BW-AAPT-RUNS@@' marker.
  const std::string output =
      "arm64-v8a,armeabi-v7a,armeabi\narm64-v8a\n@@BW-SECTION@@\n"
      "package:/data/app/~~a==/com.a.b-c==/base.apk=com.a.b\n"
      "package:/data/app/x/base.apk=com.x;reboot\n"
      "@@BW-SECTION@@\n@@BW-AAPT-RUNS@@\n@@BW-SECTION@@\n";
  const UserListProbe probe = ParseUserListProbe(output);
  // All three section ends are present, so complete is true; the hostile package line is dropped,
  // leaving one package.
  EXPECT_TRUE(probe.complete);
  EXPECT_TRUE(probe.device_aapt_runs);
  EXPECT_EQ(probe.abis, (std::vector<std::string>{"arm64-v8a", "armeabi-v7a", "armeabi"}));
  EXPECT_EQ(probe.packages,
            (std::vector<InstalledPackage>{{"com.a.b", "/data/app/~~a==/com.a.b-c==/base.apk"}}));

  // Output cut after the first section: incomplete, no aapt, and the '$(reboot)' line is not taken
  // as an ABI.
  const UserListProbe cut = ParseUserListProbe("x86_64\n$(reboot)\n@@BW-SECTION@@\npackage:com.a.b\n");
  EXPECT_FALSE(cut.complete);
  EXPECT_FALSE(cut.device_aapt_runs);
  EXPECT_EQ(cut.abis, std::vector<std::string>{"x86_64"});
}

TEST(LabelStream, ReadsLabelsWhateverTheChunksAndSkipsHostileRecords) {
  // com.a.b's label is unescaped (\" becomes "). The hostile record is dropped along with its
  // 'Evil' label. com.n.l has no label line, so it yields an empty label when the next record
  // starts. com.m.k keeps 'Mk' while the later unterminated 'Second' line is not used.
  const std::string output =
      "@@BW-APK@@/data/app/~~a==/com.a.b-c==/base.apk=com.a.b\r\n"
      "application-label:'Tom's \\\"Café\\\" 🎉'\r\n"
      "@@BW-APK@@/data/app/x/base.apk=com.x;reboot\n"
      "application-label:'Evil'\n"
      "@@BW-APK@@/data/app/com.n.l-1/base.apk=com.n.l\n"
      "@@BW-APK@@/data/app/com.m.k-1/base.apk=com.m.k\n"
      "application-label:'Mk'\n"
      "application-label:'Second'";
  const std::vector<std::pair<std::string, std::string>> want = {
      {"com.a.b", "Tom's \"Café\" 🎉"}, {"com.n.l", ""}, {"com.m.k", "Mk"}};
  // Whole text, one byte at a time (splitting CRLF and multi-byte UTF-8), and 7 bytes must all
  // give the same labels, so Feed has to carry partial lines across calls.
  for (size_t step : {output.size(), size_t{1}, size_t{7}}) {
    LabelStream stream;
    std::vector<std::pair<std::string, std::string>> got;
    for (size_t i = 0; i < output.size(); i += step) {
      for (const auto& label : stream.Feed(std::string_view(output).substr(i, step)))
        got.emplace_back(label.package.package, label.label);
    }
    // Finish flushes whatever the last Feed left pending.
    for (const auto& label : stream.Finish()) got.emplace_back(label.package.package, label.label);
    EXPECT_EQ(got, want) << "chunks of " << step;
    EXPECT_FALSE(stream.aapt_refused());
  }
  LabelStream refused;
  // The no-aapt marker yields no labels but sets aapt_refused.
  EXPECT_TRUE(refused.Feed("@@BW-NO-AAPT@@\n").empty());
  EXPECT_TRUE(refused.aapt_refused());
}

TEST(LabelScript, QuotesEveryRecordAndFallsBackToTheListingWhenLong) {
  // Each named record is single-quoted as 'path=package' for the device shell, keeping the spaced
  // path one word; no 'pm list' is embedded.
  const std::string script = LabelScript({{"com.a.b", "/data/app/a b/base.apk"}}, false, false);
  EXPECT_NE(script.find("'/data/app/a b/base.apk=com.a.b'"), std::string::npos) << script;
  EXPECT_EQ(script.find("pm list"), std::string::npos);
  // With no records and the second argument true, the script reads 'pm list packages -3 -f' itself
  // on the device.
  const std::string all = LabelScript({}, true, false);
  EXPECT_NE(all.find("pm list packages -3 -f | while read -r l"), std::string::npos) << all;
}

// Builds count listing lines in the Android 11 form; path_tag changes the folder part, so the same
// package can appear under a new path.
std::string Listing(int count, const std::string& path_tag = "k") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "package:/data/app/~~" + path_tag + "==/com.example.app" + std::to_string(i) +
            "-Yz==/base.apk=" + "com.example.app" + std::to_string(i) + "\n";
  }
  return text;
}

// Wraps a listing in the probe's section layout, adding the aapt marker only when aapt_runs is
// set.
std::string Probe(const std::string& listing, bool aapt_runs) {
  return "arm64-v8a,armeabi-v7a\narm64-v8a\n@@BW-SECTION@@\n" + listing + "@@BW-SECTION@@\n" +
         (aapt_runs ? "@@BW-AAPT-RUNS@@\n" : "") + "@@BW-SECTION@@\n";
}

// Label-loop output whose paths match Listing's, labelling package i as 'App i'.
std::string Labels(int count, const std::string& path_tag = "k") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "@@BW-APK@@/data/app/~~" + path_tag + "==/com.example.app" + n +
            "-Yz==/base.apk=com.example.app" + n + "\napplication-label:'App " + n + "'\n";
  }
  return text;
}

class LoadUserAppsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tools_.ok()); }
  Args ShellScript(const std::string& script) { return {"-s", "X1", "shell", script}; }
  // Uses labels.tsv in cache_ as the label cache file and passes the observer's callbacks through.
  AppListResult Load(const AppListObserver& observer = {}) {
    return LoadUserApps(core::DefaultRunner(), tools_.ToolDir(), "X1", {},
                        UserAppsOptions{cache_.File("labels.tsv"), false}, observer);
  }
  // A fake arm64-v8a aapt under the tool folder's device/ directory; the next two tests differ in
  // the push and label loop that follow when it is present.
  void AddDeviceAapt() {
    ASSERT_TRUE(core::CreateDirectoryTree(tools_.ToolDir() + "device/arm64-v8a"));
    ASSERT_TRUE(testing::WriteTextFile(tools_.ToolDir() + "device/arm64-v8a/aapt", "ELF"));
  }

  testing::FakeToolFolder tools_;
  testing::TempDir cache_;
};

// Without a device aapt, one adb run lists all 300, labels come from NameLabel ('APP299'), and the
// first observer callback receives the whole list.
TEST_F(LoadUserAppsTest, ListsEveryPackageInOneRunWithoutADeviceAapt) {
  tools_.On("adb", ShellScript(UserListScript(false))).Prints(Probe(Listing(300), false));
  int listed = 0;
  const AppListResult result =
      Load({[&](const std::vector<AppEntry>& apps) { listed = int(apps.size()); }, {}});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.tool_runs, 1);
  EXPECT_EQ(listed, 300);
  ASSERT_EQ(result.apps.size(), 300u);
  EXPECT_EQ(result.apps[299].package, "com.example.app299");
  EXPECT_EQ(result.apps[299].label, "APP299");
  EXPECT_EQ(result.apps[299].source, LabelSource::kName);
  EXPECT_EQ(tools_.CallsOf("adb").size(), 1u);
}

// Three runs: probe, push to /data/local/tmp/aapt, then one label loop over the listing. Progress
// packs done*1000+total, so the last call is 300300.
TEST_F(LoadUserAppsTest, PushesTheAaptOfTheAbiOnceAndReadsAllLabelsInOneLoop) {
  AddDeviceAapt();
  tools_.On("adb", ShellScript(UserListScript(false))).Prints(Probe(Listing(300), false));
  tools_.On("adb", {"-s", "X1", "push"}).Prints("device/arm64-v8a/aapt: 1 file pushed, 0 skipped.\n");
  tools_.On("adb", ShellScript(LabelScript({}, true, false))).Prints(Labels(300));
  std::vector<int> progress;
  const AppListResult result =
      Load({{}, [&](const AppEntry&, int done, int total) { progress.push_back(done * 1000 + total); }});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.tool_runs, 3);
  const auto calls = tools_.CallsOf("adb");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1],
            (Args{"-s", "X1", "push", tools_.ToolDir() + "device/arm64-v8a/aapt", "/data/local/tmp/aapt"}));
  ASSERT_EQ(result.apps.size(), 300u);
  EXPECT_EQ(result.apps[7].label, "App 7");
  EXPECT_EQ(result.apps[7].source, LabelSource::kDeviceAapt);
  ASSERT_EQ(progress.size(), 300u);
  EXPECT_EQ(progress.back(), 300 * 1000 + 300);

  // The next load takes every label from the cache: one run, no push, no loop.
  tools_.ClearCalls();
  const AppListResult again = Load();
  EXPECT_EQ(again.tool_runs, 1);
  EXPECT_EQ(again.apps[7].label, "App 7");
  EXPECT_EQ(again.apps[7].source, LabelSource::kCache);
}

// A cache hit needs package and path. app0's path changed, so its 'Old' label is skipped and only
// app0 goes into the label script. The probe's aapt marker means no push, so there are two runs.
// app1 matches and keeps 'Kept'.
TEST_F(LoadUserAppsTest, AnUpdatedPackageIsReadAgainByNameWhenTheDeviceAaptRuns) {
  LabelCache cache;
  cache.Put("com.example.app0", "/data/app/~~k==/com.example.app0-Yz==/base.apk", "Old");
  cache.Put("com.example.app1", "/data/app/~~k==/com.example.app1-Yz==/base.apk", "Kept");
  ASSERT_TRUE(cache.Save(cache_.File("labels.tsv")));
  // app0 was updated: it has a new path.
  const std::string listing = Listing(1, "new") + Listing(2).substr(Listing(1).size());
  tools_.On("adb", ShellScript(UserListScript(false))).Prints(Probe(listing, true));
  const std::vector<InstalledPackage> wanted = {
      {"com.example.app0", "/data/app/~~new==/com.example.app0-Yz==/base.apk"}};
  tools_.On("adb", ShellScript(LabelScript(wanted, false, false))).Prints(Labels(1, "new"));
  const AppListResult result = Load();
  ASSERT_EQ(result.apps.size(), 2u);
  EXPECT_EQ(result.tool_runs, 2);
  EXPECT_EQ(result.apps[0].label, "App 0");
  EXPECT_EQ(result.apps[0].source, LabelSource::kDeviceAapt);
  EXPECT_EQ(result.apps[1].label, "Kept");
  EXPECT_EQ(result.apps[1].source, LabelSource::kCache);
}

TEST_F(LoadUserAppsTest, AnUnreachableDeviceGivesAdbsText) {
  tools_.On("adb", ShellScript(UserListScript(false)))
      .PrintsToStderr("error: device 'X1' not found\n")
      .Exits(1);
  const AppListResult result = Load();
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("not found"), std::string::npos) << result.error;
  // An empty serial also fails with a non-empty error text.
  EXPECT_TRUE(LoadUserApps(core::DefaultRunner(), tools_.ToolDir(), "", {}).error.size() > 0);
}

TEST(LoadSystemApps, LabelsEveryPackageByItsName) {
  testing::FakeToolFolder tools;
  // Exact argument list for system packages; the hostile 'com.x;reboot' line is dropped, leaving
  // three.
  tools.On("adb", {"-s", "X1", "shell", "pm", "list", "packages", "-s"})
      .Prints(
          "package:com.android.settings\npackage:android\npackage:com.x;reboot\npackage:com.android.phone\n");
  const AppListResult result = LoadSystemApps(core::DefaultRunner(), tools.ToolDir(), "X1", {});
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.apps.size(), 3u);
  EXPECT_EQ(result.apps[0].label, "SETTINGS");
  // The framework is a system app like the others; a name without a dot gives no label.
  EXPECT_EQ(result.apps[1].package, "android");
  EXPECT_EQ(result.apps[1].label, "");
  EXPECT_EQ(result.apps[2].package, "com.android.phone");
}

TEST(LoadSystemApps, AnEmptyListFromAFailedRunIsAFailure) {
  testing::FakeToolFolder tools;
  // Exit status 1 with empty output must fail with exactly this error text; the later empty output
  // from a clean run is a valid empty list.
  tools.On("adb", {"-s", "X1", "shell", "pm", "list", "packages", "-s"}).Exits(1);
  AppListResult result = LoadSystemApps(core::DefaultRunner(), tools.ToolDir(), "X1", {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "adb exited with status 1");
  // A device without system apps is an answer, not a failure.
  tools.On("adb", {"-s", "X1", "shell", "pm", "list", "packages", "-s"}).Prints("");
  result = LoadSystemApps(core::DefaultRunner(), tools.ToolDir(), "X1", {});
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.apps.empty());
}

// Save/Load round trip: tab and newline in a label come back as spaces, other text unchanged;
// lookup needs both package and path; a missing file loads as an empty cache.
TEST(LabelCacheFile, KeepsLabelsByPackageAndPathAcrossLoads) {
  testing::TempDir dir;
  const std::string path = LabelCache::PathIn(dir.path());
  LabelCache cache;
  cache.Put("com.a.b", "/data/app/a/base.apk", "Tab\there\nnext");
  cache.Put("com.c.d", "/p=x/base.apk", "Émoji 🎉 'q' \"d\"");
  ASSERT_TRUE(cache.Save(path));
  const LabelCache read = LabelCache::Load(path);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(read.Find("com.a.b", "/data/app/a/base.apk"), "Tab here next");
  EXPECT_EQ(read.Find("com.c.d", "/p=x/base.apk"), "Émoji 🎉 'q' \"d\"");
  EXPECT_EQ(read.Find("com.a.b", "/data/app/other/base.apk"), std::nullopt);
  EXPECT_EQ(LabelCache::Load(dir.File("missing")).size(), 0u);
}

}  // namespace
}  // namespace bw::apps
