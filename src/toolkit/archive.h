// Listing, checking and unpacking archives with 7z from the tool folder. An archive is listed ("l -slt")
// and every entry checked before anything is written, so no entry can land outside the target folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::toolkit {

// One entry of "7z l -slt": its "Path", whether it is a folder ("Folder = +", or a "D" attribute), and
// whether it is a link ("Symbolic Link"/"Hard Link" fields, or an "l" mode in "Attributes"/"Mode").
struct ArchiveEntry {
  std::string path;
  bool folder = false;
  bool link = false;
  std::string link_target;  // empty when the listing does not name it (7z archives keep it as content)
  bool hard_link = false;   // a hard link's target is read from the archive's root, not the link's folder

  bool operator==(const ArchiveEntry&) const = default;
};

// The entries after the "----------" line (the block before it describes the archive itself). Empty when
// there is none. Any line ends.
std::vector<ArchiveEntry> ParseSevenZipListing(std::string_view output);

// The sum of the entries' "Size" fields: the bytes unpacking writes. nullopt when a size is not a plain
// number or the sum does not fit. Any line ends.
std::optional<std::uint64_t> ExpandedSizeOfListing(std::string_view output);

// True when 7z's output says the disk filled up (Linux "No space left on device", Windows "There is not
// enough space on the disk").
bool SaysDiskFull(std::string_view output);

// The first entry that could write outside the target folder, and why.
struct UnsafeEntry {
  std::string path;
  std::string reason;

  bool operator==(const UnsafeEntry&) const = default;
};

// Refuses absolute paths (also "C:" and "\\" forms), paths that climb out with "..", entries below a link of
// the same archive, and links whose target is absolute outside target, climbs out, or is not known. "\"
// counts as a separator, as 7z on Windows reads it so. nullopt when every entry stays inside.
std::optional<UnsafeEntry> CheckArchiveEntries(const std::vector<ArchiveEntry>& entries,
                                               const std::string& target);

enum class ArchiveEnd {
  kDone,         // listed (and unpacked, and the expected file is there)
  kToolMissing,  // 7z could not be started
  kUnreadable,   // 7z could not read the archive (missing, damaged, not an archive)
  kUnsafeEntry,  // an entry would land outside the target; nothing was unpacked
  kFailed,       // 7z reported an error while unpacking
  kDiskFull,     // 7z stopped because the disk holding the target is full
  kMissingFile,  // 7z reported success but the file the caller expects is not there
  kCancelled,    // the cancel token was raised (or the program is closing)
  kTimedOut,     // the deadline passed
};

struct ArchiveResult {
  ArchiveEnd end = ArchiveEnd::kFailed;
  std::vector<ArchiveEntry> entries;  // the listing, when it was read
  std::optional<UnsafeEntry> unsafe;  // set for kUnsafeEntry
  std::string output;                 // what the last 7z run printed
  std::string error;                  // in plain words, what went wrong

  bool ok() const { return end == ArchiveEnd::kDone; }
};

// Runs "7z l -slt ARCHIVE" and reads its entries.
ArchiveResult ListArchive(core::CommandRunner& runner, const std::string& tool_dir,
                          const std::string& archive, const core::RunControl& control);

// Lists the archive, reads the targets of links the listing does not name (7z archives keep them as the
// link's content: "7z e -so"), checks every entry, then runs "7z x -aos -oTARGET ARCHIVE" (existing files are
// kept). Success needs 7z's exit status 0 and "Everything is Ok", and, when expected_file (relative to
// target) is not empty, that file afterwards.
ArchiveResult ExtractArchive(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& archive, const std::string& target,
                             const std::string& expected_file, const core::RunControl& control);

}  // namespace bw::toolkit
