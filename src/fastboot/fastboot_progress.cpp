/*
 * Cuts fastboot's standard-error text into lines with blanks collapsed, and turns those lines into
 * steps. FastbootLineReader keeps the unfinished tail of a stream between Feed calls, so a display
 * can follow the step under way. ReadFastbootProgress reads a whole output at once, pairing each
 * step name with the outcome marker on the same or the next line. OnlySent then judges the parsed
 * steps. Both readers treat \n and \r alike as line ends and drop lines that collapse to nothing.
 */
#include "fastboot/fastboot_progress.h"

#include <optional>
#include <utility>

namespace bw::fastboot {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Runs of blanks become one space; blanks at the ends go.
std::string Collapse(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (IsBlank(c)) {
      // A blank is kept only after a non-blank, so leading blanks vanish: "Sending  'boot'
      // (65536 KB)" becomes "Sending 'boot' (65536 KB)".
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // Only text is lowered, so prefix must already be in lower case: "Finished. Total time"
    // matches "finished. total time".
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// Where the outcome starts in a collapsed line ("OKAY [" or "FAILED (" at the start or after a space).
std::optional<size_t> OutcomeAt(std::string_view line, FastbootStep::End* end) {
  for (const auto& [marker, kind] : {std::pair{std::string_view("OKAY ["), FastbootStep::End::kOkay},
                                     std::pair{std::string_view("FAILED ("), FastbootStep::End::kFailed}}) {
    for (size_t at = line.find(marker); at != std::string_view::npos; at = line.find(marker, at + 1)) {
      // The marker must open the line or follow a space, so in "xOKAY [" the marker is not an
      // outcome.
      if (at == 0 || line[at - 1] == ' ') {
        *end = kind;
        return at;
      }
    }
  }
  return std::nullopt;
}

std::string StepName(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The trailing blanks are stripped first because a name cut just before its marker ends with the
  // space that preceded the marker.
  if (text.ends_with("...")) text.remove_suffix(3);
  return std::string(text);
}

}  // namespace

bool FastbootLineReader::Feed(std::string_view chunk) {
  // Comparing with the line shown before means that chunks adding only blanks, or line ends after
  // a blank partial line, report no change.
  const std::string before = CurrentLine();
  for (char c : chunk) {
    if (!IsLineEnd(c)) {
      partial_.push_back(c);
      continue;
    }
    std::string line = Collapse(partial_);
    // Empty lines, such as the gap between \r and \n, never replace the last line that held text.
    if (!line.empty()) last_line_ = std::move(line);
    partial_.clear();
  }
  return CurrentLine() != before;
}

std::string FastbootLineReader::CurrentLine() const {
  std::string now = Collapse(partial_);
  return now.empty() ? last_line_ : now;
}

FastbootProgress ReadFastbootProgress(std::string_view output) {
  FastbootProgress progress;
  std::optional<std::string> pending;  // a named step without its outcome yet
  size_t start = 0;
  while (start < output.size()) {
    size_t end = start;
    while (end < output.size() && !IsLineEnd(output[end])) ++end;
    const std::string line = Collapse(output.substr(start, end - start));
    // Steps over exactly one line-end character; the rest of \r\n or \r\r\n become empty lines,
    // which are dropped below.
    start = end + 1;
    if (line.empty() || line.starts_with("< waiting for")) continue;
    if (StartsWithNoCase(line, "finished. total time")) {
      pending.reset();  // every step is over: a line left without an outcome was information
      continue;
    }
    if (line.starts_with("fastboot: error:")) {
      progress.errors.push_back(line);
      continue;
    }
    FastbootStep::End outcome = FastbootStep::End::kUnfinished;
    const std::optional<size_t> at = OutcomeAt(line, &outcome);
    if (!at) {
      pending = StepName(line);  // an earlier pending line was information
      continue;
    }
    FastbootStep step{StepName(std::string_view(line).substr(0, *at)), outcome, line.substr(*at)};
    // An outcome alone on its line ("OKAY [ 0.100s]" from older builds) takes its name from the
    // pending line before it.
    if (step.name.empty() && pending) step.name = *pending;
    pending.reset();
    progress.steps.push_back(std::move(step));
  }
  // When the output ends while a named step still has no outcome, that step goes last, unfinished
  // and with an empty answer.
  if (pending) progress.steps.push_back(FastbootStep{*pending, FastbootStep::End::kUnfinished, {}});
  return progress;
}

// With no steps at all this returns true, so the reports describe output with no step lines as
// nothing written.
bool OnlySent(const FastbootProgress& progress) {
  for (const FastbootStep& step : progress.steps)
    if (!StartsWithNoCase(step.name, "sending")) return false;
  return true;
}

}  // namespace bw::fastboot
