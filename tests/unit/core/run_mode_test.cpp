#include "core/run_mode.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "temp_dir.h"

namespace bw::core {
namespace {

struct LayoutCase {
  const char* name;
  RunModeFacts facts;
  RunMode mode;
  const char* run_dir;
};

TEST(DecideRunLayout, PortableUnlessTheExecutableSitsInAnInstalledTree) {
  const LayoutCase cases[] = {
      {"writable folder", {"", "/opt/bw", true, false, "/x/data"}, RunMode::kPortable, "/opt/bw"},
      {"forced run dir wins over everything",
       {"/tmp/run/", "/usr/bin", false, true, "/x/data"},
       RunMode::kPortable,
       "/tmp/run"},
      {"read-only folder",
       {"", "/usr/bin", false, false, "/x/data/"},
       RunMode::kInstalled,
       "/x/data/bridgewick"},
      // root may write /usr/bin: the marker of the install rules still says installed
      {"writable but marked",
       {"", "/usr/bin", true, true, "/x/data"},
       RunMode::kInstalled,
       "/x/data/bridgewick"},
      // which folder that is (XDG_DATA_HOME, else ~/.local/share) is the platform's rule, tested there
      {"no user data folder: beside the executable",
       {"", "/usr/bin/", false, true, ""},
       RunMode::kPortable,
       "/usr/bin"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunLayout layout = DecideRunLayout(c.facts);
    EXPECT_EQ(layout.mode, c.mode);
    EXPECT_EQ(layout.run_dir, c.run_dir);
  }
}

TEST(RunModeFacts, WritableFolderAndMarkerAreReadFromTheDisk) {
  testing::TempDir dir;
  EXPECT_TRUE(platform::IsWritableDirectory(dir.path()));
  EXPECT_FALSE(platform::IsWritableDirectory(dir.File("missing")));
  ASSERT_TRUE(testing::WriteTextFile(dir.File("plain"), "x"));
  EXPECT_FALSE(platform::IsWritableDirectory(dir.File("plain")));

  // This test program runs from the build tree: writable, unmarked, portable.
  const RunModeFacts facts = ReadRunModeFacts();
  EXPECT_TRUE(facts.executable_dir_writable);
  EXPECT_FALSE(facts.installed_marker);
  EXPECT_TRUE(FileExists(facts.executable_dir + "/unit_core"));
  EXPECT_EQ(facts.user_data_dir, platform::UserDataDir());
}

}  // namespace
}  // namespace bw::core
