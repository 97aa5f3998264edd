// Reading what aria2c prints: the "Download Results" table at the end of a run and the progress lines it
// writes while it downloads. Pure functions of the captured text; \n, \r\n, \r\r\n and a lone \r (a terminal
// rewriting its progress line) all end a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::toolkit {

// One row of the result table: "ecef43|OK  |   4.7MiB/s|dl/small.bin".
struct Aria2ResultRow {
  std::string gid;          // the short gid, as printed
  std::string status;       // "OK", "ERR", "INPR", "RM", … trimmed
  std::string speed;        // "4.7MiB/s", "0B/s", "n/a", … trimmed
  std::string path_or_uri;  // the saved path for a row that has one, otherwise the URI; kept as printed

  bool ok() const { return status == "OK"; }
  bool operator==(const Aria2ResultRow&) const = default;
};

// The rows of the table that follows "Download Results:" and its header and ==== rule, up to the first blank
// line. Empty when the table is missing (the tool did not run, or was killed before its summary).
std::vector<Aria2ResultRow> ParseAria2Summary(std::string_view output);

// One progress readout: "[#2089b0 400KiB/1.0MiB(39%) CN:1 DL:197KiB ETA:3s]".
struct Aria2Progress {
  std::string gid;
  std::string completed;  // "400KiB"
  std::string total;      // "1.0MiB"; empty when the size is not known yet
  int percent = -1;       // 0..100; -1 when aria2c printed none
  std::string speed;      // the DL: value, "197KiB"; empty when absent

  bool operator==(const Aria2Progress&) const = default;
};

// One line (without its end) read as a progress readout; nullopt for any other line.
std::optional<Aria2Progress> ParseAria2ProgressLine(std::string_view line);

// Cuts streamed output into whole lines, carrying a partial last line to the next chunk, and hands each
// progress readout to the caller.
class Aria2ProgressReader {
 public:
  // Returns the readouts completed by this chunk, in order.
  std::vector<Aria2Progress> Feed(std::string_view chunk);

 private:
  std::string partial_;
};

}  // namespace bw::toolkit
