#include <gtest/gtest.h>

#include <string>

#include "core/command_runner.h"
#include "core/tool_versions.h"
#include "real_tools.h"

namespace bw::toolkit {
namespace {

// The about page's probes read the banners of the tools this area drives: aria2c, Debian's 7zz ("7-Zip (z)
// …") and p7zip's 7z ("7-Zip [64] …"), each as installed here.
TEST(ToolVersionsOfRealTools, ReadBothSevenZipBannersAndAria2) {
  struct Case {
    const char* seven_zip;
    const char* version;
  };
  const Case cases[] = {{"/usr/bin/7zz", "(z) 26.02 (x64) "}, {"/usr/bin/7z", "[64] 26.02 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seven_zip);
    testing::RealToolFolder tools(c.seven_zip);
    if (!tools.HasSevenZip() || !tools.HasAria2()) continue;
    const core::ToolVersions versions = core::ProbeVersions(core::DefaultRunner(), tools.ToolDir());
    EXPECT_EQ(versions.seven_zip, c.version);
    EXPECT_EQ(versions.aria2, "1.36.0\n");
    EXPECT_EQ(versions.adb, "");  // not in this folder
  }
}

}  // namespace
}  // namespace bw::toolkit
