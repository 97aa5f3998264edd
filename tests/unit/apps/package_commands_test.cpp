/*
 * Checks the command that removes a package for user 0: the adb path built from the tool folder,
 * the serial, and the package quoted for the device shell, or a refused empty command when there
 * is no serial.
 */
#include "apps/package_commands.h"

#include <gtest/gtest.h>

#include "core/adb_commands.h"

namespace bw::apps {
namespace {

TEST(AdbPmRemoveForFirstUser, DropsDataAndQuotesForTheDeviceShell) {
  struct Case {
    const char* package;
    const char* word;  // as the device's shell receives it
  };
  const Case cases[] = {
      {"com.android.chrome", "com.android.chrome"},
      {"com.x;reboot", "'com.x;reboot'"},
      {"it's", "'it'\\''s'"},
  };
  for (const Case& c : cases) {
    const core::Command command = AdbPmRemoveForFirstUser("/t/ADB/", "X1", c.package);
    EXPECT_EQ(command.program, "/t/ADB/adb");
    EXPECT_EQ(command.args,
              (std::vector<std::string>{"-s", "X1", "shell", "pm", "uninstall", "--user", "0", c.word}));
  }
}

TEST(AdbPmRemoveForFirstUser, EmptySerialGivesNothingToRun) {
  const core::Command command = AdbPmRemoveForFirstUser("/t/ADB/", "", "com.x.y");
  EXPECT_TRUE(core::IsRefused(command));
  EXPECT_TRUE(command.args.empty());
}

}  // namespace
}  // namespace bw::apps
