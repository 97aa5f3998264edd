// The journal of one update: a line per step, written and synced before the step it names, so that a start
// after a crash knows what to finish or undo.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace bw::updater {

// "B path" an existing entry saved in the backup (moved there, or given a second name there when a file
// replaces it in one rename), "D path" a folder created, "P path" a staged file moved into place, "C" every
// file is in place.
inline constexpr char kBackupStep = 'B';
inline constexpr char kMakeDirStep = 'D';
inline constexpr char kPlaceStep = 'P';

struct JournalStep {
  char kind;
  std::filesystem::path relative;
};

struct JournalContents {
  std::vector<JournalStep> steps;
  bool committed = false;
  // Why the journal cannot be followed (a line that cannot be read, a path that leaves the folder); empty
  // when it can.
  std::string problem;
};

class JournalWriter {
 public:
  // Starts a new journal at path (replacing any) with the line that marks its format.
  bool Open(const std::filesystem::path& path);
  // Appends one step (relative is written escaped, so no name can end a line) and syncs it to disk.
  bool Append(char kind, const std::filesystem::path& relative);
  bool AppendCommit();

 private:
  bool Write(const std::string& line);
  std::filesystem::path path_;
  std::ofstream out_;
};

// Reads a journal text: complete lines only, since a line cut short by a crash names a step never started.
// Journals written before paths were escaped (no format line) are read as they were written.
JournalContents ParseJournal(std::string_view text);
JournalContents ReadJournal(const std::filesystem::path& path);

// A journal path as written: bytes below 0x20, 0x7f and the backslash as \xHH.
std::string EscapeJournalPath(std::string_view path);

}  // namespace bw::updater
