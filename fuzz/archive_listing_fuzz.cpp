// Archive listings ("7z l -slt") as the tool folder's unpacker and the updater read them, and aria2c's
// summary table and progress lines.
#include <algorithm>
#include <filesystem>
#include <string>

#include "core/tool_output.h"
#include "fuzz/fuzz_input.h"
#include "toolkit/archive.h"
#include "toolkit/aria2_output.h"
#include "updater/archive_check.h"

namespace {

using namespace bw;

// Where an accepted entry lands, worked out by the standard library rather than by the checker's own walk.
bool LandsInside(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::filesystem::path target("/target");
  const std::string landed = (target / path).lexically_normal().generic_string();
  return landed == "/target" || landed.starts_with("/target/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);

  const std::vector<toolkit::ArchiveEntry> entries =
      toolkit::ParseSevenZipListing(core::NormaliseLineEnds(input));
  if (!toolkit::CheckArchiveEntries(entries, "/target")) {
    for (const toolkit::ArchiveEntry& entry : entries) BW_FUZZ_REQUIRE(LandsInside(entry.path));
  }
  updater::FindUnsafeEntry(input);

  for (const toolkit::Aria2ResultRow& row : toolkit::ParseAria2Summary(input)) row.ok();
  toolkit::ParseAria2ProgressLine(input);
  toolkit::Aria2ProgressReader reader;
  for (std::string_view chunk : fuzz::Pieces(input, 3)) {
    for (const toolkit::Aria2Progress& progress : reader.Feed(chunk)) {
      BW_FUZZ_REQUIRE(progress.percent >= -1 && progress.percent <= 100);
    }
  }
  return 0;
}
