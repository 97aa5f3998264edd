/*
 * Reads aria2c's text output. ParseAria2Summary takes the rows of the last "Download Results:"
 * table. ParseAria2ProgressLine reads one bracketed progress readout into gid, completed and total
 * amounts, percent and speed. Aria2ProgressReader feeds a stream in chunks of any size: it keeps
 * the unfinished line in partial_ between calls and parses each line once it ends.
 */
#include "toolkit/aria2_output.h"

#include <charconv>

#include "core/text.h"

namespace bw::toolkit {
namespace {

bool IsRule(std::string_view line) {
  line = core::Trim(line);
  // Only '=' and '+' characters after trimming; an empty line is not a rule.
  return !line.empty() && line.find_first_not_of("=+") == std::string_view::npos;
}

}  // namespace

std::vector<Aria2ResultRow> ParseAria2Summary(std::string_view output) {
  std::vector<Aria2ResultRow> rows;
  const std::vector<std::string_view> lines = core::SplitLines(output);
  size_t i = 0;
  // The last table wins: an earlier "Download Results:" could only come from a quoted text.
  size_t table = lines.size();
  for (; i < lines.size(); ++i) {
    if (core::Trim(lines[i]) == "Download Results:") table = i;
  }
  if (table == lines.size()) return rows;
  i = table + 1;
  // Header ("gid   |stat|avg speed  |path/URI"), then the rule.
  while (i < lines.size() && !IsRule(lines[i])) {
    // A blank line before any rule means there is no table.
    if (core::Trim(lines[i]).empty()) return rows;
    ++i;
  }
  // ++i skips the rule line itself.
  for (++i; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (core::Trim(line).empty()) break;
    size_t bar1 = line.find('|');
    size_t bar2 = bar1 == std::string_view::npos ? bar1 : line.find('|', bar1 + 1);
    size_t bar3 = bar2 == std::string_view::npos ? bar2 : line.find('|', bar2 + 1);
    // A row with fewer than three bars ends the table, just like a blank line.
    if (bar3 == std::string_view::npos) break;
    // The path is everything after the third bar, since a file name may hold a bar itself.
    rows.push_back(Aria2ResultRow{std::string(core::Trim(line.substr(0, bar1))),
                                  std::string(core::Trim(line.substr(bar1 + 1, bar2 - bar1 - 1))),
                                  std::string(core::Trim(line.substr(bar2 + 1, bar3 - bar2 - 1))),
                                  std::string(line.substr(bar3 + 1))});
  }
  return rows;
}

std::optional<Aria2Progress> ParseAria2ProgressLine(std::string_view line) {
  line = core::Trim(line);
  // Needs "[#" at the start and ']' at the end around at least one character, e.g. "[#a
  // 1/2(50%)]".
  if (line.size() < 4 || !line.starts_with("[#") || line.back() != ']') return std::nullopt;
  line = line.substr(2, line.size() - 3);
  std::vector<std::string_view> words;
  // Double spaces leave empty words, which are skipped.
  while (!line.empty()) {
    size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    if (!word.empty()) words.push_back(word);
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  if (words.size() < 2) return std::nullopt;
  Aria2Progress progress;
  progress.gid = std::string(words[0]);
  std::string_view amount = words[1];
  size_t open = amount.find('(');
  if (open != std::string_view::npos) {
    if (!amount.ends_with("%)")) return std::nullopt;
    // Example: "10MiB/20MiB(50%)" gives digits "50", and amount becomes "10MiB/20MiB", so
    // completed is "10MiB" and total is "20MiB".
    std::string_view digits = amount.substr(open + 1, amount.size() - open - 3);
    int percent = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    if (error != std::errc() || end != digits.data() + digits.size() || percent < 0 || percent > 100) {
      return std::nullopt;
    }
    progress.percent = percent;
    amount = amount.substr(0, open);
  }
  size_t slash = amount.find('/');
  progress.completed = std::string(amount.substr(0, slash));
  if (slash != std::string_view::npos) progress.total = std::string(amount.substr(slash + 1));
  // An amount such as "/20MiB" has no completed part and is refused.
  if (progress.completed.empty()) return std::nullopt;
  for (size_t w = 2; w < words.size(); ++w) {
    // If several "DL:" words appear, the last one wins.
    if (words[w].starts_with("DL:")) progress.speed = std::string(words[w].substr(3));
  }
  return progress;
}

std::vector<Aria2Progress> Aria2ProgressReader::Feed(std::string_view chunk) {
  std::vector<Aria2Progress> readouts;
  for (char c : chunk) {
    // Either character ends a line, so "\r\n" yields an extra empty line that parses to nothing.
    // Text after the last line end waits in partial_ for the next call.
    if (c == '\n' || c == '\r') {
      if (auto progress = ParseAria2ProgressLine(partial_)) readouts.push_back(std::move(*progress));
      partial_.clear();
    } else {
      partial_.push_back(c);
    }
  }
  return readouts;
}

}  // namespace bw::toolkit
