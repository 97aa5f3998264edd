// Checks that an archive cannot write outside the folder it is unpacked into.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bw::updater {

struct UnsafeEntry {
  std::string path;
  std::string reason;
};

// Reads 7-Zip's technical listing (`l -slt`, `\n` or `\r\n` line ends) and returns the first entry that is
// absolute, climbs out with "..", holds a control character, or lies beneath a symbolic-link entry.
std::optional<UnsafeEntry> FindUnsafeEntry(std::string_view slt_listing);

// The first symbolic link under `root` whose target is absolute or resolves outside `root`.
std::optional<UnsafeEntry> FindOutwardLink(const std::filesystem::path& root);

}  // namespace bw::updater
