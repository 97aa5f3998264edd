/*
 * Tests the pure readers and checks of toolkit/archive on captured 7-Zip outputs.
 * ParseSevenZipListing turns a listing into ArchiveEntry values. ExpandedSizeOfListing sums the
 * entries' sizes or refuses the sum, and SaysDiskFull spots a full disk in extraction output.
 * CheckArchiveEntries names an entry that could place anything outside a target folder, with the
 * reason text. Each listing is also run with every LF turned into CRLF, so both line endings must
 * read the same.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "captured_outputs.h"
#include "toolkit/archive.h"

namespace bw::toolkit {

// gtest finds PrintTo by argument-dependent lookup, so these overloads sit in bw::toolkit beside
// the types, outside the anonymous namespace. Failed expectations then show entries readably.
void PrintTo(const ArchiveEntry& e, std::ostream* out) {
  *out << e.path << (e.folder ? " folder" : "") << (e.link ? " link -> " + e.link_target : "");
}
void PrintTo(const UnsafeEntry& e, std::ostream* out) { *out << e.path << ": " << e.reason; }

namespace {

// Brace order is path, folder flag, link flag, link target, then a last flag that only HardLink
// sets.
ArchiveEntry File(const std::string& path) { return {path, false, false, "", false}; }
ArchiveEntry Folder(const std::string& path) { return {path, true, false, "", false}; }
ArchiveEntry Link(const std::string& path, const std::string& target) {
  return {path, false, true, target, false};
}
ArchiveEntry HardLink(const std::string& path, const std::string& target) {
  return {path, false, true, target, true};
}

struct ListingCase {
  const char* name;
  // name labels the case in SCOPED_TRACE; output is the captured listing text.
  std::string_view output;
  std::vector<ArchiveEntry> entries;
};

TEST(ParseSevenZipListing, ReadsTheEntriesOfRealListings) {
  // The same archives listed by 7zz and by p7zip must give the same entries.
  const ListingCase cases[] = {
      {"7zz, ../ entry", captured::kSevenZipListDotDot, {File("../evil.txt"), File("good.txt")}},
      {"p7zip, ../ entry", captured::kP7zipListDotDot, {File("../evil.txt"), File("good.txt")}},
      {"7zz, absolute", captured::kSevenZipListAbsolute, {File("/tmp/h-cap/ar/evil.txt")}},
      // 7z archives keep a link's target as its content: the listing shows only the "l" mode.
      {"7zz, 7z links",
       captured::kSevenZipListLinks,
       {File("good.txt"), Link("inlink", ""), Link("link", "")}},
      {"7zz, tar link", captured::kSevenZipListTarLink, {Link("link", "/etc/passwd")}},
      {"p7zip, tar link", captured::kP7zipListTarLink, {Link("link", "/etc/passwd")}},
      {"7zz, zip folders",
       captured::kSevenZipListZipTree,
       {Folder("sub"), Folder("sub/deeper"), File("sub/deeper/a.txt")}},
      {"7zz, tar hard link",
       captured::kSevenZipListTarHardLink,
       {Folder("sub"), File("sub/f"), HardLink("sub/g", "sub/f")}},
      {"7zz, not an archive", captured::kSevenZipListJunk, {}},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseSevenZipListing(c.output), c.entries);
    std::string crlf;
    // Builds the CRLF copy: each "\n" becomes "\r\n" and every other byte is kept.
    for (char ch : c.output) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(ParseSevenZipListing(crlf), c.entries);
  }
  // The archive's own block ("Path = dotdot.7z" before the rule) is never an entry.
  EXPECT_TRUE(ParseSevenZipListing("Listing archive: x.7z\n\n--\nPath = x.7z\nType = 7z\n").empty());
}

TEST(ExpandedSizeOfListing, AddsTheEntriesSizesAndRefusesWhatIsNotANumber) {
  struct Case {
    const char* name;
    std::string output;
    std::optional<std::uint64_t> size;
  };
  // The archive's own block, with a Physical Size that must not be counted, and the rule that
  // precedes the entry blocks.
  const std::string rule = "Path = x.7z\nPhysical Size = 999999\n\n----------\n";
  const Case cases[] = {
      // The archive's own "Physical Size" and the entries' "Packed Size" are not counted.
      {"7zz, two files", std::string(captured::kSevenZipListDotDot), 10},
      {"p7zip, two files", std::string(captured::kP7zipListDotDot), 10},
      {"7zz, zip folders of size 0", std::string(captured::kSevenZipListZipTree), 2},
      {"7zz, tar hard link", std::string(captured::kSevenZipListTarHardLink), 2},
      {"7zz, 7z links", std::string(captured::kSevenZipListLinks), 24},
      {"not an archive", std::string(captured::kSevenZipListJunk), 0},
      {"an empty size", rule + "Path = d\nSize = \n", 0},
      {"the largest sum", rule + "Path = a\nSize = 18446744073709551614\n\nPath = b\nSize = 1\n",
       std::numeric_limits<std::uint64_t>::max()},
      {"a sum past 64 bits", rule + "Path = a\nSize = 18446744073709551615\n\nPath = b\nSize = 1\n",
       std::nullopt},
      {"a size past 64 bits", rule + "Path = a\nSize = 99999999999999999999\n", std::nullopt},
      {"a negative size", rule + "Path = a\nSize = -5\n", std::nullopt},
      {"a size with text after it", rule + "Path = a\nSize = 5 KB\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string crlf;
    for (char ch : c.output) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(ExpandedSizeOfListing(c.output), c.size);
    EXPECT_EQ(ExpandedSizeOfListing(crlf), c.size);
  }
}

TEST(SaysDiskFull, ReadsTheFullDiskFromRealOutputsOnly) {
  EXPECT_TRUE(SaysDiskFull(captured::kSevenZipExtractDiskFull));
  EXPECT_TRUE(SaysDiskFull(captured::kP7zipExtractDiskFull));
  // The plain message with a CRLF end is recognised as well as the two tools' captured outputs.
  EXPECT_TRUE(SaysDiskFull("ERROR: There is not enough space on the disk.\r\n"));
  // A CRC failure and an ordinary listing are not a full disk.
  EXPECT_FALSE(SaysDiskFull(captured::kSevenZipExtractCrcFailed));
  EXPECT_FALSE(SaysDiskFull(captured::kSevenZipListDotDot));
}

struct CheckCase {
  std::vector<ArchiveEntry> entries;
  std::optional<UnsafeEntry> unsafe;
};

TEST(CheckArchiveEntries, RefusesEveryWayOutOfTheTarget) {
  // No trailing slash. "/data/run/ADBX/adb" shares the text prefix but must still be refused, so
  // containment is judged by whole path parts.
  const std::string target = "/data/run/ADB";
  // The reason for an outside link is this text followed by the link's target.
  const std::string out_link = "条目是指向目标文件夹之外的链接：";
  const CheckCase cases[] = {
      {{File("good.txt"), File("sub/deeper/a.txt"), Folder("sub")}, std::nullopt},
      {{File("good.txt"), File("../evil.txt")}, UnsafeEntry{"../evil.txt", "条目用 .. 跳出了目标文件夹"}},
      {{File("a/../../evil")}, UnsafeEntry{"a/../../evil", "条目用 .. 跳出了目标文件夹"}},
      {{File("a/b/../../c")}, std::nullopt},
      {{File("..\\evil.txt")}, UnsafeEntry{"..\\evil.txt", "条目用 .. 跳出了目标文件夹"}},
      {{File("/tmp/h-cap/ar/evil.txt")}, UnsafeEntry{"/tmp/h-cap/ar/evil.txt", "条目是绝对路径"}},
      {{File("C:\\Windows\\evil.dll")}, UnsafeEntry{"C:\\Windows\\evil.dll", "条目是绝对路径"}},
      {{File("\\\\server\\share\\x")}, UnsafeEntry{"\\\\server\\share\\x", "条目是绝对路径"}},
      {{File("")}, UnsafeEntry{"", "条目没有名字"}},
      {{Link("link", "/etc/passwd")}, UnsafeEntry{"link", out_link + "/etc/passwd"}},
      {{Link("sub/link", "../../etc")}, UnsafeEntry{"sub/link", out_link + "../../etc"}},
      {{Link("sub/link", "../good.txt")}, std::nullopt},
      {{HardLink("sub/g", "sub/f")}, std::nullopt},
      {{HardLink("sub/g", "../x")}, UnsafeEntry{"sub/g", out_link + "../x"}},
      // "a" points at the target itself, so "a/b -> ../c" would land beside it.
      {{Link("a", "."), Link("a/b", "../c")}, UnsafeEntry{"a/b", "条目位于同一压缩包中的链接之下"}},
      {{File("d/x"), Link("d", "sub")}, UnsafeEntry{"d/x", "条目位于同一压缩包中的链接之下"}},
      {{Link("link", "/data/run/ADB/adb")}, std::nullopt},
      {{Link("link", "/data/run/ADBX/adb")}, UnsafeEntry{"link", out_link + "/data/run/ADBX/adb"}},
      {{Link("inlink", "")}, UnsafeEntry{"inlink", "条目是链接，但列表中没有它指向的位置"}},
  };
  for (const CheckCase& c : cases) {
    // Traces by the last entry's path; every case has at least one entry.
    SCOPED_TRACE(c.entries.back().path);
    EXPECT_EQ(CheckArchiveEntries(c.entries, target), c.unsafe);
  }
}

}  // namespace
}  // namespace bw::toolkit
