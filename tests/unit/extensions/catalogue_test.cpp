/*
 * Checks the store catalogue parser and URL builders on hand-made JSON. Entries are read with an
 * icon file name and a folder derived from it, hostile icon values yield no path, the list is
 * capped, a broken answer gives an empty catalogue, and notice names and store URLs come out as
 * expected.
 */
#include "extensions/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace bw::extensions {
namespace {

// Builds one entry object with a fixed description, package URL and author, so each test varies
// only the name and the icon.
std::string Entry(const std::string& name, const std::string& icon) {
  return R"({"name":")" + name + R"(","Description":"d","url":"http://u/p.7z","ICON":")" + icon +
         R"(","Author":"A"})";
}

TEST(Catalogue, ReadsTitleAndEntries) {
  const Catalogue catalogue = ParseCatalogue(R"({"name":"官方源","Addons":[)" +
                                             Entry("Tool One", "http://s/Addon/ICON/Tool_One.ico") + "," +
                                             Entry("Two", "http://s/Addon/ICON/two.png") + "]}");
  // The expected title is the source's name with a fixed suffix appended.
  EXPECT_EQ(catalogue.title, "官方源-扩展商店");
  ASSERT_EQ(catalogue.entries.size(), 2u);
  EXPECT_EQ(catalogue.entries[0],
            (CatalogueEntry{"Tool One", "d", "http://u/p.7z", "http://s/Addon/ICON/Tool_One.ico", "A",
                            "Tool_One.ico", "Tool_One"}));
  // An icon that is not "<folder>.ico" names no folder.
  EXPECT_EQ(catalogue.entries[1].icon_file, "two.png");
  EXPECT_EQ(catalogue.entries[1].folder, "");
}

TEST(Catalogue, HostileValuesNeverBecomePaths) {
  struct Case {
    const char* icon;
    const char* icon_file;
    const char* folder;
  };
  // The icon is cut to its last path part: ".." or a part holding backslashes gives no file,
  // ".ico" and "...ico" give no folder because it would be empty or "..", while quotes decoded
  // from the JSON are kept.
  const Case cases[] = {
      {"http://s/a/..", "", ""},
      {"http://s/a/...ico", "...ico", ""},  // the folder would be ".."
      {"http://s/a/..\\\\..\\\\x.ico", "", ""},
      {"http://s/a/\\\"q\\\".ico", "\"q\".ico", "\"q\""},
      {"http://s/a/.ico", ".ico", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    const Catalogue catalogue = ParseCatalogue(R"({"name":"n","Addons":[)" + Entry("x", c.icon) + "]}");
    ASSERT_EQ(catalogue.entries.size(), 1u);
    EXPECT_EQ(catalogue.entries[0].icon_file, c.icon_file);
    EXPECT_EQ(catalogue.entries[0].folder, c.folder);
  }
}

TEST(Catalogue, ListsAtMost99AndNothingFromABrokenAnswer) {
  std::string big = R"({"name":"n","Addons":[)";
  // Five thousand entries go in; the test expects the first ones kept in order, the last being
  // e98.
  for (int i = 0; i < 5000; ++i) big += (i ? "," : "") + Entry("e" + std::to_string(i), "http://s/e.ico");
  big += "]}";
  const Catalogue catalogue = ParseCatalogue(big);
  ASSERT_EQ(catalogue.entries.size(), kCatalogueCapacity);
  EXPECT_EQ(catalogue.entries.back().name, "e98");
  // An empty answer, an HTML page and JSON cut in half all give the bare suffix as title and no
  // entries.
  for (const std::string& broken : {std::string(), std::string("<html>"), big.substr(0, big.size() / 2)}) {
    const Catalogue none = ParseCatalogue(broken);
    EXPECT_EQ(none.title, "-扩展商店");
    EXPECT_TRUE(none.entries.empty());
  }
}

TEST(NoticeNames, ShowAllButTheLastPiece) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Pieces split on semicolons, with line breaks and empty pieces skipped; the last remaining
  // piece is dropped, and so are names that climb or start at the root.
  const Case cases[] = {
      {"Notice{a.png;b.png;c.png}", {"a.png", "b.png"}},
      {"x Notice{\r\na.png;\r\n\r\nb.png;\r\nend\r\n} y", {"a.png", "b.png"}},
      {"Notice{a.png;b.png;}", {"a.png"}},
      {"Notice{only.png}", {}},
      {"Notice{../x.png;/etc/passwd;ok.png;last}", {"ok.png"}},
      {"no block", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNoticeNames(c.text), c.names);
  }
}

TEST(ExtensionUrls, EncodeNamesIntoThePath) {
  EXPECT_EQ(SourceUrl("http://s/"), "http://s/Addon/Source.json");
  EXPECT_EQ(NoticeUrl("http://s"), "http://s/Addon/Notice.json");
  EXPECT_EQ(NoticePictureUrl("http://s", "a b.png"), "http://s/Addon/Notice/a%20b.png");
  // Names are percent-encoded as UTF-8 bytes, slash and question mark included, so a name adds no
  // path part or query; a base with or without a trailing slash gives the same URL.
  EXPECT_EQ(DescriptionUrl("http://s", "../工具?"),
            "http://s/Addon/Descriptions/..%2F%E5%B7%A5%E5%85%B7%3F.json");
}

}  // namespace
}  // namespace bw::extensions
