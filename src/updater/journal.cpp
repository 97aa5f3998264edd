#include "updater/journal.h"

#include <sstream>

#include "platform/system.h"
#include "updater/archive_check.h"

namespace bw::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormatLine = "journal 2";
constexpr char kHex[] = "0123456789abcdef";

// The backslash itself is escaped so that, in the written form, every backslash starts an escape,
// which Unescape relies on.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts only \xHH, in either letter case. "a\\x0ab" yields "a", a line feed, "b". A backslash
// followed by anything else, or an escape cut short, makes the line unreadable.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    // i + 3 must be a valid index for the two hex digits to exist.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = HexValue(text[i + 2]);
    const int low = HexValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return true;
}

bool IsStepKind(char kind) { return kind == kBackupStep || kind == kMakeDirStep || kind == kPlaceStep; }

}  // namespace

// For example, "a\\b" is written as "a\\x5cb", and a line feed as "\\x0a".
std::string EscapeJournalPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

bool JournalWriter::Open(const fs::path& path) {
  path_ = path;
  // Truncation discards any older journal. path_ is kept for the disk sync in Write.
  out_.open(path, std::ios::binary | std::ios::trunc);
  return out_.is_open() && Write(std::string(kFormatLine) + "\n");
}

bool JournalWriter::Append(char kind, const fs::path& relative) {
  return Write(std::string(1, kind) + " " + EscapeJournalPath(relative.generic_string()) + "\n");
}

bool JournalWriter::AppendCommit() { return Write("C\n"); }

// False when the stream fails or the sync fails. Swapper::Record then stops before the step is
// carried out.
bool JournalWriter::Write(const std::string& line) {
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  return out_.good() && platform::SyncToDisk(path_.string());
}

// Only lines ending in '\n' are read, so a trailing fragment is ignored. Line numbers in messages
// count from 1, including the format line. A "C" anywhere sets committed, and steps after it are
// still collected.
JournalContents ParseJournal(std::string_view text) {
  JournalContents journal;
  bool escaped = false;
  int number = 0;
  size_t start = 0;
  while (journal.problem.empty()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (number == 1 && line == kFormatLine) {
      escaped = true;
      continue;
    }
    if (line == "C") {
      journal.committed = true;
      continue;
    }
    // A step line needs its kind letter, a space and at least one path byte: "P a" qualifies, "P "
    // does not.
    const bool step_line = line.size() > 2 && line[1] == ' ' && IsStepKind(line[0]);
    if (!step_line) {
      // The first journals skipped what they could not read; an escaped journal has no such lines.
      if (escaped) journal.problem = "更新记录第" + std::to_string(number) + "行无法读取";
      continue;
    }
    std::string path;
    if (!escaped) {
      path = std::string(line.substr(2));
    } else if (!Unescape(line.substr(2), &path)) {
      journal.problem = "更新记录第" + std::to_string(number) + "行无法读取";
      break;
    }
    if (auto problem = EntryPathProblem(path)) {
      // The path is escaped again so that control bytes cannot split the message.
      journal.problem = "更新记录中的“" + EscapeJournalPath(path) + "”不在程序文件夹内（" + *problem + "）";
      break;
    }
    journal.steps.push_back({line[0], fs::path(path)});
  }
  return journal;
}

// A missing path, a directory, a file that cannot be opened, or a read error all give a problem
// rather than an empty journal, so UndoJournal refuses and the journal stays in place.
JournalContents ReadJournal(const fs::path& path) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  const bool regular = fs::is_regular_file(path, ec);
  if (regular && in.is_open()) buffer << in.rdbuf();
  if (!regular || !in.is_open() || in.bad()) {
    JournalContents unread;
    unread.problem = "无法读取更新记录“" + path.string() + "”";
    return unread;
  }
  return ParseJournal(buffer.str());
}

}  // namespace bw::updater
