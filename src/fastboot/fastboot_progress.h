// Reading fastboot's progress. fastboot names each step on standard error before doing it ("Sending 'boot'
// (65536 KB)", padded with blanks, no line end yet) and ends the line with the outcome once the step is over
// ("OKAY [  1.517s]", "FAILED (remote: '…')"); older builds end the name with "..." and put the outcome on
// a line of its own. Both readers accept \n, \r\n and \r\r\n line ends and a missing final line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::fastboot {

// Follows output as it streams in, for display: cuts it into whole lines and carries the partial last line
// to the next chunk, so a line split across reads is never shown as two.
class FastbootLineReader {
 public:
  // Takes the next chunk; true when CurrentLine changed.
  bool Feed(std::string_view chunk);
  // What fastboot is printing now, runs of blanks made one and the ends trimmed: the partial line while it
  // holds text (the step under way), else the last whole line that held text; empty before any text.
  std::string CurrentLine() const;

 private:
  std::string partial_;
  std::string last_line_;
};

// One step fastboot reported.
struct FastbootStep {
  enum class End { kOkay, kFailed, kUnfinished };
  std::string name;  // "Sending 'boot' (65536 KB)", blanks collapsed; empty when fastboot named none
  End end = End::kUnfinished;
  std::string answer;  // "OKAY [ 1.517s]", "FAILED (remote: 'Partition not found')"; empty while unfinished

  bool operator==(const FastbootStep&) const = default;
};

struct FastbootProgress {
  // In order. Only the last step can be unfinished (the one under way when the output ends); a line that is
  // neither a step nor an outcome, followed by another line or by the closing line, is information (mke2fs,
  // "(bootloader) …") and is left out, as are the waiting lines ("< waiting for … >") and the closing
  // "Finished. Total time: …".
  std::vector<FastbootStep> steps;
  std::vector<std::string> errors;  // fastboot's own complaints: the "fastboot: error: …" lines

  bool operator==(const FastbootProgress&) const = default;
};

FastbootProgress ReadFastbootProgress(std::string_view output);

// True when no step went further than sending data to the device, which changes nothing on it (the data
// waits in the device's memory for a command): every step, finished or not, is a "Sending" step.
bool OnlySent(const FastbootProgress& progress);

}  // namespace bw::fastboot
