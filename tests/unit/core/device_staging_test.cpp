/*
 * Checks the names used for files staged on the device. IsPlainDeviceFileName rejects empty,
 * option-like, hidden, path, spaced, shell-syntax, non-ASCII and over-long names. DeviceTempPath
 * puts a plain name under /data/local/tmp and returns an empty string otherwise.
 * UniqueDeviceFileName yields plain names that differ from call to call.
 */
#include "core/device_staging.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bw::core {
namespace {

TEST(DeviceStaging, OnlyPlainNamesPass) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The two length cases pin the limit: a name of 96 characters passes and one of 97 fails.
  const Case cases[] = {
      {"bw-install-0123456789abcdef.apk", true},
      {"temp.apk", true},
      {"A_b-9.zip", true},
      {"", false},
      {"-rf", false},      // read as an option
      {".hidden", false},  // also "." and ".."
      {"..", false},
      {"a/b.apk", false},   // another folder
      {"a b.apk", false},   // two words
      {"a;reboot", false},  // shell syntax
      {"$(id).apk", false},
      {"a'b", false},
      {"名字.apk", false},
      {std::string(97, 'a'), false},
      {std::string(96, 'a'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainDeviceFileName(c.name), c.plain) << c.name;
  EXPECT_EQ(DeviceTempPath("bw-screen-1.png"), "/data/local/tmp/bw-screen-1.png");
  EXPECT_EQ(DeviceTempPath("../etc/x"), "");
  EXPECT_EQ(DeviceTempPath(""), "");
}

TEST(DeviceStaging, EveryRunGetsANameOfItsOwn) {
  std::set<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = UniqueDeviceFileName("bw-install-", ".apk");
    ASSERT_TRUE(IsPlainDeviceFileName(name)) << name;
    // The name is the prefix, then 16 characters, then the four characters of .apk.
    ASSERT_EQ(name.size(), std::string("bw-install-").size() + 16 + 4);
    ASSERT_EQ(name.rfind("bw-install-", 0), 0u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 2000u);
}

}  // namespace
}  // namespace bw::core
