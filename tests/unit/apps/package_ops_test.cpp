/*
 * Tests the readers of device answers: OutputShowsFailure on adb, pm and am output with the
 * caller's own names excluded, UninstallRefused, FreezeSucceeded over two outputs,
 * ParseForegroundApp on dumpsys window text, and PackageListed on pm path output. Each is a plain
 * function of text, checked against case tables.
 */
#include "apps/package_ops.h"

#include <gtest/gtest.h>

namespace bw::apps {
namespace {

// Answers of adb, pm and am as devices print them (Android 4.4 to 14), one per row.
TEST(OutputShowsFailure, RealLookingAnswers) {
  struct Case {
    const char* output;
    bool failed;
  };
  const Case cases[] = {
      {"", false},                                            // am force-stop says nothing
      {"Package com.x new state: enabled\n", false},          // pm enable
      {"Package com.x new state: disabled-user\r\n", false},  // pm disable-user
      {"Success\n", false},                                   // pm clear
      {"Starting: Intent { cmp=com.x/.Main }\n", false},      // am start
      {"Starting: Intent { cmp=com.x/.Main }\nWarning: Activity not started, its current task has been "
       "brought "
       "to the front\n",
       false},
      {"error: no devices/emulators found\n", true},
      {"error: device 'X1' not found\n", true},
      {"adb: error: failed to get feature set: device offline\n", true},
      {"Failed\n", true},  // pm clear refused
      {"Exception occurred while executing 'disable':\njava.lang.SecurityException: Shell cannot change "
       "component state for com.x/null to 2\n",
       true},
      {"Error: java.lang.IllegalArgumentException: Unknown package: com.x\r\r\n", true},
      {"Exception occurred while executing 'enable':\njava.lang.IllegalArgumentException: Unknown package: "
       "com.x\n",
       true},
      {"Starting: Intent { cmp=com.x/.Nope }\nError type 3\nError: Activity class {com.x/com.x.Nope} does "
       "not "
       "exist.\n",
       true},
      {"Failure [DELETE_FAILED_INTERNAL_ERROR]\n", true},
      {"/system/bin/sh: pm: not found\n", true},
  };
  // Passing {"com.x"} as own names keeps the package name itself from counting as a failure word.
  for (const Case& c : cases) EXPECT_EQ(OutputShowsFailure(c.output, {"com.x"}), c.failed) << c.output;
}

// A failure word inside a listed own name is ignored only within that name.
TEST(OutputShowsFailure, OwnNamesAreNotFailureSigns) {
  EXPECT_FALSE(
      OutputShowsFailure("Package com.x.ErrorReporter new state: enabled\n", {"com.x.ErrorReporter"}));
  EXPECT_FALSE(OutputShowsFailure("Starting: Intent { cmp=com.x/.ExceptionViewer }\n",
                                  {"com.x/.ExceptionViewer", "com.x"}));
  // "Error type 3" stands on its own line, so the output still shows failure although com.x/Error
  // is listed.
  EXPECT_TRUE(
      OutputShowsFailure("Starting: Intent { cmp=com.x/Error }\nError type 3\n", {"com.x/Error", "com.x"}));
  // Without com.x.ErrorReporter in the list, the Error inside that name counts as a failure sign.
  EXPECT_TRUE(OutputShowsFailure("Package com.x.ErrorReporter new state: enabled\n", {"com.x"}));
  // A line starting with Error: counts as failure even when the names on it are listed.
  EXPECT_TRUE(OutputShowsFailure("Error: Activity class {com.x.ErrorReporter/.Main} does not exist.\n",
                                 {"com.x.ErrorReporter", ".Main"}));
}

// Only pm's Failure marker counts; a device error from adb is not a refusal.
TEST(UninstallRefused, FailureMarker) {
  EXPECT_TRUE(UninstallRefused("Failure [DELETE_FAILED_INTERNAL_ERROR]\n"));
  EXPECT_TRUE(UninstallRefused("Failure [not installed for 0]\n"));
  EXPECT_FALSE(UninstallRefused("Success\n"));
  EXPECT_FALSE(UninstallRefused("error: no devices/emulators found\n"));
}

// Takes two outputs, one per freeze command; either one reporting a new disabled state is enough,
// whatever the other says.
TEST(FreezeSucceeded, EitherCommandReportingTheNewState) {
  const char* refused =
      "Exception occurred while executing 'disable':\njava.lang.SecurityException: Shell cannot change "
      "component "
      "state for com.x/null to 2\n";
  EXPECT_TRUE(FreezeSucceeded(refused, "Package com.x new state: disabled-user\n"));
  EXPECT_TRUE(FreezeSucceeded("Package com.x new state: disabled\r\n", refused));
  EXPECT_FALSE(
      FreezeSucceeded(refused, "Error: java.lang.IllegalArgumentException: Unknown package: com.x\n"));
  EXPECT_FALSE(FreezeSucceeded("error: device 'X1' not found\n", "error: device 'X1' not found\n"));
  // Two empty outputs give false.
  EXPECT_FALSE(FreezeSucceeded("", ""));
}

TEST(ParseForegroundApp, FocusedWindowRecords) {
  struct Case {
    const char* dump;
    ForegroundApp want;
  };
  const Case cases[] = {
      {"WINDOW MANAGER WINDOWS (dumpsys window windows)\n  Window #0 Window{1 u0 NavigationBar0}:\n"
       "  mCurrentFocus=Window{3b1c2e5 u0 "
       "com.android.launcher3/com.android.launcher3.uioverrides.QuickstepLauncher}\n"
       "  mFocusedApp=ActivityRecord{9d2a1 u0 com.android.launcher3/.uioverrides.QuickstepLauncher t7}\n",
       {"com.android.launcher3", "com.android.launcher3.uioverrides.QuickstepLauncher"}},
      {"  mCurrentFocus=Window{42a u0 com.tencent.mm/.ui.LauncherUI}\r\n",
       {"com.tencent.mm", ".ui.LauncherUI"}},
      {"  mCurrentFocus=Window{42a u0 StatusBar}\r\r\n", {"", "StatusBar"}},
      {"  mCurrentFocus=null\n  mFocusedApp=null\n", {"", ""}},
      {"", {"", ""}},
      // A window record elsewhere in the dump is not the focus.
      {"  Window #3 Window{77 u0 com.other/.Main}:\n  mCurrentFocus=Window{42a u0 com.x/.Main}\n",
       {"com.x", ".Main"}},
  };
  // Only the mCurrentFocus record is read, and its last word is split at the slash into package
  // and activity. A short activity such as .ui.LauncherUI is kept as written. A word without a
  // slash goes whole to the activity with an empty package. A null or missing focus gives two
  // empty strings.
  for (const Case& c : cases) {
    const ForegroundApp got = ParseForegroundApp(c.dump);
    EXPECT_EQ(got.package, c.want.package) << c.dump;
    EXPECT_EQ(got.activity, c.want.activity) << c.dump;
  }
}

// What "pm path" answers (Android 7 to 14): a listed package, a split install, nothing for an unknown one.
TEST(PackageListed, PathLinesOnly) {
  // True when some line begins with package: followed by a path; carriage returns and a missing
  // final line end are tolerated.
  struct Case {
    const char* output;
    bool listed;
  };
  const Case cases[] = {
      {"package:/data/app/~~a==/com.x-1==/base.apk\n", true},
      {"package:/system/app/Browser/Browser.apk\r\n", true},
      {"package:/data/app/com.x-1/base.apk\r\r\npackage:/data/app/com.x-1/split_config.de.apk\r\r\n", true},
      {"* daemon started successfully\npackage:/data/app/a.apk", true},  // no final line end
      {"", false},
      {"\n", false},
      {"package:\n", false},  // no path after the marker
      {"error: device unauthorized.\n", false},
      {"Error: package com.x.package:y not found\n", false},  // the marker inside a line is not a path line
  };
  for (const Case& c : cases) EXPECT_EQ(PackageListed(c.output), c.listed) << c.output;
}

}  // namespace
}  // namespace bw::apps
