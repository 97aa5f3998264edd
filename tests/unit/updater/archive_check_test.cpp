/*
 * Tests the two safety checks on an update archive. FindUnsafeEntry reads the text listing that
 * 7-Zip prints for an archive and reports the first entry whose path or link could reach outside
 * the target folder. FindUnsafeUnpacked walks a folder already unpacked on disk and reports links
 * that leave it, control bytes in names and hard links. Listing, Entry and TarEntry build listing
 * text in the block layout of 7z and tar archives, so cases can be written without real archives.
 * Both checks report a control byte in a path in \xNN form.
 */
#include "updater/archive_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_dir.h"

namespace bw::updater {
namespace {

namespace fs = std::filesystem;

// The archive's own block as 7-Zip prints it, then one block per entry.
std::string Listing(const std::string& entries, const std::string& archive_path = "/tmp/update.7z") {
  // The archive's own block also carries a "Path =" line, so entries must be read only after the
  // dashed separator; the case with an absolute archive path shows that this block is not judged.
  return "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n\n"
         "Listing archive: " +
         archive_path + "\n\n--\nPath = " + archive_path +
         "\nType = 7z\nPhysical Size = 225\n\n----------\n" + entries;
}

std::string Entry(const std::string& path, const std::string& attributes = "A -rw-r--r--") {
  // The attributes line carries a Unix mode after the Windows letter; a leading 'l' in it marks a
  // symbolic link, which the 7z link cases depend on.
  return "Path = " + path + "\nSize = 3\nAttributes = " + attributes + "\nCRC = ED6F7A7A\n\n";
}

// One entry of a tar archive as 7-Zip lists it: the mode and the link targets have fields of their own.
std::string TarEntry(const std::string& path, const std::string& mode = "-rw-r--r--",
                     const std::string& symbolic_link = "", const std::string& hard_link = "") {
  // The Folder field is derived from the mode's first character, so a directory entry is always
  // listed consistently.
  return "Path = " + path + "\nFolder = " + (mode.front() == 'd' ? "+" : "-") + "\nSize = 0\nMode = " + mode +
         "\nSymbolic Link = " + symbolic_link + "\nHard Link = " + hard_link +
         "\nCharacteristics = 0 GNU ASCII\n\n";
}

struct ListingCase {
  const char* name;
  std::string listing;
  std::string refused;  // empty: accepted
};

TEST(FindUnsafeEntry, RefusesEntriesThatLeaveTheTarget) {
  // Only a whole ".." component counts as a climb, so "a..b" and "..hidden" pass, while
  // backslashes act as separators and a leading slash, backslash or drive letter is absolute. A 7z
  // listing gives no link target, so an entry is refused when its path runs through an earlier
  // entry marked as a link. In a tar listing the link target itself is judged, and any hard link
  // is refused.
  const ListingCase cases[] = {
      {"plain tree", Listing(Entry("bridgewick") + Entry("lib", "D drwxr-xr-x") + Entry("lib/a.so")), ""},
      {"archive path itself absolute", Listing(Entry("a"), "/abs/update.7z"), ""},
      {"inward link", Listing(Entry("lib/b.so", "A lrwxrwxrwx") + Entry("lib/a.so")), ""},
      {"dots inside a name", Listing(Entry("a..b") + Entry("..hidden")), ""},
      {"absolute", Listing(Entry("ok") + Entry("/etc/passwd")), "/etc/passwd"},
      {"backslash absolute", Listing(Entry("\\Windows\\x")), "\\Windows\\x"},
      {"drive letter", Listing(Entry("C:\\x")), "C:\\x"},
      {"leading climb", Listing(Entry("../x")), "../x"},
      {"climb in the middle", Listing(Entry("a/../../x")), "a/../../x"},
      {"backslash climb", Listing(Entry("a\\..\\..\\x")), "a\\..\\..\\x"},
      {"bare climb", Listing(Entry("..")), ".."},
      {"control character", Listing(Entry("a\tb")), "a\\x09b"},
      {"through a link", Listing(Entry("lib", "A lrwxrwxrwx") + Entry("lib/evil")), "lib/evil"},
      {"delete character", Listing(Entry("a\x7f")), "a\\x7f"},
      {"tar tree", Listing(TarEntry(".", "drwxr-xr-x") + TarEntry("./bridgewick", "-rwxr-xr-x")), ""},
      {"tar inward link", Listing(TarEntry("./b", "lrwxrwxrwx", "bridgewick") + TarEntry("./bridgewick")),
       ""},
      {"tar link, then through it", Listing(TarEntry("./lib", "lrwxrwxrwx", "sub") + TarEntry("./lib/evil")),
       "./lib/evil"},
      {"tar link out of the folder", Listing(TarEntry("./x", "lrwxrwxrwx", "/etc/passwd")), "./x"},
      {"tar link climbing out", Listing(TarEntry("./a/x", "lrwxrwxrwx", "../../etc")), "./a/x"},
      {"tar hard link", Listing(TarEntry("./a") + TarEntry("./b", "-rw-r--r--", "", "./a")), "./b"},
      {"tar hard link out", Listing(TarEntry("./b", "-rw-r--r--", "", "/etc/shadow")), "./b"},
      {"windows line ends", "----------\r\nPath = ../x\r\nAttributes = A -rw-r--r--\r\n\r\n", "../x"},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto unsafe = FindUnsafeEntry(c.listing);
    if (c.refused.empty()) {
      // The streamed message is built only when the expectation fails, that is when unsafe holds a
      // value, so the dereference needs no guard.
      EXPECT_FALSE(unsafe.has_value()) << unsafe->path;
    } else {
      if (!unsafe.has_value()) {
        ADD_FAILURE() << "accepted";
        // Skipping to the next case avoids dereferencing an empty result below.
        continue;
      }
      EXPECT_EQ(unsafe->path, c.refused);
      EXPECT_FALSE(unsafe->reason.empty());
    }
  }
}

TEST(FindUnsafeUnpacked, AcceptsInwardLinksAndRefusesTheRest) {
  struct LinkCase {
    const char* link;
    const char* target;
    bool outward;
  };
  // Targets are judged from the link's own folder: "../a/../b.txt" from a/ ends at the root's
  // b.txt, while "../a/../../x" from a/ ends one level above the root.
  const LinkCase cases[] = {
      {"a/inward", "../b.txt", false},    {"same", "b.txt", false}, {"a/deep", "../a/../b.txt", false},
      {"a/up", "../../outside", true},    {"top", "../x", true},    {"abs", "/etc/passwd", true},
      {"a/sneaky", "../a/../../x", true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.link);
    bw::testing::TempDir dir;
    const fs::path root = dir.path();
    ASSERT_TRUE(bw::testing::WriteTextFile((root / "b.txt").string(), "b"));
    fs::create_directories(root / "a");
    fs::create_symlink(c.target, root / c.link);
    const auto found = FindUnsafeUnpacked(root);
    EXPECT_EQ(found.has_value(), c.outward);
    if (found) {
      // The reported path is the link's path relative to the root.
      EXPECT_EQ(found->path, c.link);
    }
  }
}

// 7-Zip may list a name other than the one it writes (a line break shows as "_"), so what was written is
// read back.
TEST(FindUnsafeUnpacked, RefusesControlBytesInNamesAndHardLinks) {
  struct NameCase {
    std::string name;
    std::string refused;  // empty: accepted
  };
  // Names are written to disk so the check sees the bytes actually stored. "dir\r/x" is reported
  // as the folder "dir\x0d", not the file inside it, and non-ASCII names are accepted.
  const NameCase cases[] = {
      {"lib/ok name.txt", ""}, {"m\nC", "m\\x0aC"},     {"dir\r/x", "dir\\x0d"},
      {"del\x7f", "del\\x7f"}, {"tab\tx", "tab\\x09x"}, {"新 readme.txt", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.refused);
    bw::testing::TempDir dir;
    const fs::path root = dir.path();
    ASSERT_TRUE(bw::testing::WriteTextFile((root / c.name).string(), "x"));
    const auto found = FindUnsafeUnpacked(root);
    if (c.refused.empty()) {
      EXPECT_FALSE(found.has_value()) << found->path;
    } else if (!found) {
      ADD_FAILURE() << "accepted";
    } else {
      EXPECT_EQ(found->path, c.refused);
    }
  }
  bw::testing::TempDir dir;
  const fs::path root = dir.path();
  ASSERT_TRUE(bw::testing::WriteTextFile((root / "a.txt").string(), "x"));
  // Two names for one file; only the reason is compared, since either name could be the one met
  // first.
  fs::create_hard_link(root / "a.txt", root / "b.txt");
  const auto found = FindUnsafeUnpacked(root);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->reason, "硬链接");
}

}  // namespace
}  // namespace bw::updater
