#include "toolkit/aria2_output.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "captured_outputs.h"

namespace bw::toolkit {

void PrintTo(const Aria2ResultRow& row, std::ostream* out) {
  *out << row.gid << "|" << row.status << "|" << row.speed << "|" << row.path_or_uri;
}
void PrintTo(const Aria2Progress& p, std::ostream* out) {
  *out << p.gid << " " << p.completed << "/" << p.total << " (" << p.percent << "%) DL:" << p.speed;
}

namespace {

std::string WithLineEnds(std::string_view text, std::string_view end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += end;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

struct SummaryCase {
  const char* name;
  std::string_view output;
  Aria2ResultRow row;
};

TEST(ParseAria2Summary, ReadsTheRowOfEachRealRun) {
  const SummaryCase cases[] = {
      {"saved", captured::kAria2Saved, {"ecef43", "OK", "4.7MiB/s", "dl/small.bin"}},
      {"spaces and Chinese",
       captured::kAria2SavedChineseName,
       {"696ec2", "OK", "3.1MiB/s", "dl/x y/a b 中文.7z"}},
      {"renamed", captured::kAria2SavedRenamed, {"b6c7fd", "OK", "2.1MiB/s", "dl/small.1.bin"}},
      {"already complete", captured::kAria2AlreadyComplete, {"997304", "OK", "0B/s", "dl/small.bin"}},
      {"404", captured::kAria2NotFound, {"aa9f5b", "ERR", "0B/s", "http://127.0.0.1:18765/nope.bin"}},
      {"refused", captured::kAria2Refused, {"", "ERR", "0B/s", "http://127.0.0.1:1/x.bin"}},
      {"existing file", captured::kAria2ExistsNoControlFile, {"77501d", "ERR", "0B/s", "dl/small.bin"}},
      {"after progress", captured::kAria2Progress, {"998a8b", "OK", "202KiB/s", "dl/slow.bin"}},
      {"interrupted", captured::kAria2Interrupted, {"1f1796", "INPR", "203KiB/s", "dl/slow.bin"}},
      {"with summaries", captured::kAria2ProgressWithSummary, {"dfe188", "OK", "201KiB/s", "dl/p/slow.bin"}},
  };
  for (const SummaryCase& c : cases) {
    for (std::string_view end : {"\n", "\r\n", "\r\r\n"}) {
      SCOPED_TRACE(std::string(c.name) + " with line end of " + std::to_string(end.size()) + " bytes");
      const std::vector<Aria2ResultRow> rows = ParseAria2Summary(WithLineEnds(c.output, end));
      ASSERT_EQ(rows.size(), 1u);
      Aria2ResultRow expected = c.row;
      // The gid of the refused run is not known before it ran; take it from the table's own column.
      if (expected.gid.empty()) expected.gid = rows[0].gid;
      EXPECT_EQ(expected.gid.size(), 6u);
      EXPECT_EQ(rows[0], expected);
      EXPECT_EQ(rows[0].ok(), expected.status == "OK");
    }
  }
}

TEST(ParseAria2Summary, HandlesCutAndForeignText) {
  // Only the table counts: the NOTICE line above it names the same path, and a cut before the rule or a
  // missing final line end must not invent or lose rows.
  const std::string saved(captured::kAria2Saved);
  const size_t rule = saved.find("======");
  EXPECT_TRUE(ParseAria2Summary(saved.substr(0, rule)).empty());
  const size_t row_end = saved.find("dl/small.bin\n", rule) + std::string("dl/small.bin").size();
  const std::vector<Aria2ResultRow> cut = ParseAria2Summary(saved.substr(0, row_end));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].path_or_uri, "dl/small.bin");
  EXPECT_TRUE(ParseAria2Summary("").empty());
  EXPECT_TRUE(ParseAria2Summary("sh: 1: aria2c: not found\n").empty());
  // A file name holding a bar keeps it: the path is everything after the third bar.
  std::string bar = saved;
  bar.replace(bar.find("|dl/small.bin\n"), 14, "|dl/a|b.bin\n");
  EXPECT_EQ(ParseAria2Summary(bar).at(0).path_or_uri, "dl/a|b.bin");
  // "n/a" stands in the speed column for a run without a measured time (not reproduced here: the row is
  // the captured one with that column replaced).
  std::string no_speed = saved;
  no_speed.replace(no_speed.find("   4.7MiB/s"), 11, "        n/a");
  EXPECT_EQ(ParseAria2Summary(no_speed).at(0).speed, "n/a");
}

struct ProgressCase {
  std::string_view line;
  std::optional<Aria2Progress> expected;
};

TEST(ParseAria2ProgressLine, ReadsReadoutsAndRejectsOtherLines) {
  const ProgressCase cases[] = {
      {"[#998a8b 208KiB/1.0MiB(20%) CN:1 DL:199KiB ETA:4s]",
       Aria2Progress{"998a8b", "208KiB", "1.0MiB", 20, "199KiB"}},
      {"[#998a8b 832KiB/1.0MiB(81%) CN:1 DL:199KiB]",
       Aria2Progress{"998a8b", "832KiB", "1.0MiB", 81, "199KiB"}},
      {"[#1f1796 400KiB/1.0MiB(39%) CN:1 DL:197KiB ETA:3s]",
       Aria2Progress{"1f1796", "400KiB", "1.0MiB", 39, "197KiB"}},
      // An answer without a length: the total reads 0B and there is no percentage.
      {"[#5d7534 208KiB/0B CN:1 DL:198KiB]", Aria2Progress{"5d7534", "208KiB", "0B", -1, "198KiB"}},
      {"12/13 23:50:28 [\x1b[1;32mNOTICE\x1b[0m] Downloading 1 item(s)", std::nullopt},
      {"[#998a8b 208KiB/1.0MiB(200%) CN:1]", std::nullopt},
      {"[#998a8b 208KiB/1.0MiB(x%) CN:1]", std::nullopt},
      {"[#998a8b]", std::nullopt},
      {"998a8b|OK  |   202KiB/s|dl/slow.bin", std::nullopt},
      {"", std::nullopt},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(ParseAria2ProgressLine(c.line), c.expected);
  }
}

TEST(Aria2ProgressReader, ReadsTheReadoutsBetweenSummaries) {
  Aria2ProgressReader reader;
  std::vector<int> percents;
  for (const Aria2Progress& p : reader.Feed(captured::kAria2ProgressWithSummary))
    percents.push_back(p.percent);
  EXPECT_EQ(percents, (std::vector<int>{20, 20, 40, 40, 60, 60, 81, 81}));
}

TEST(Aria2ProgressReader, FindsEveryReadoutHoweverTheOutputIsCut) {
  const std::vector<int> expected = {20, 40, 60, 81};
  const std::string output(captured::kAria2Progress);
  // Whole, byte by byte, and in 7-byte pieces; also as a terminal draws it, one readout over the other.
  std::string terminal = output;
  for (size_t at = terminal.find("]\n[#"); at != std::string::npos; at = terminal.find("]\n[#", at)) {
    terminal[at + 1] = '\r';
  }
  for (size_t piece : {output.size(), size_t{1}, size_t{7}}) {
    for (const std::string& text : {output, terminal}) {
      Aria2ProgressReader reader;
      std::vector<int> percents;
      for (size_t at = 0; at < text.size(); at += piece) {
        for (const Aria2Progress& p : reader.Feed(std::string_view(text).substr(at, piece))) {
          percents.push_back(p.percent);
        }
      }
      EXPECT_EQ(percents, expected) << "pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace bw::toolkit
