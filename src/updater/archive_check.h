// Checks that an archive cannot write outside the folder it is unpacked into.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bw::updater {

struct UnsafeEntry {
  std::string path;  // control bytes shown as \xHH
  std::string reason;
};

// Why a relative path from an archive or a journal could leave its folder or forge a line: empty, absolute,
// a ".." part, or a byte below 0x20 or 0x7f. Nothing when it is safe.
std::optional<std::string> EntryPathProblem(std::string_view path);

// Reads 7-Zip's technical listing (`l -slt`, `\n` or `\r\n` line ends) and returns the first entry that is
// unsafe by EntryPathProblem, is a hard link, is a symbolic link whose listed target leaves the folder, or
// lies beneath a symbolic-link entry. Links are seen by their mode ("Attributes" of 7z, "Mode" of tar) and by
// tar's "Symbolic Link" and "Hard Link" fields.
std::optional<UnsafeEntry> FindUnsafeEntry(std::string_view slt_listing);

// What 7-Zip has written under `root`, checked again, since its listing may show a name other than the one it
// writes: the first entry whose name is unsafe by EntryPathProblem, a file with more than one hard link, or a
// symbolic link whose target is absolute or resolves outside `root`.
std::optional<UnsafeEntry> FindUnsafeUnpacked(const std::filesystem::path& root);

}  // namespace bw::updater
