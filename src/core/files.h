// Small file helpers over std::filesystem. Paths are UTF-8 text; no call throws.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bw::core {

// A filesystem path from UTF-8 text (and back), the same on every platform.
std::filesystem::path FsPath(std::string_view utf8);
std::string PathText(const std::filesystem::path& path);

bool FileExists(std::string_view path);
// Reads the whole file; false when it cannot be read (out is then empty).
bool ReadFileBytes(std::string_view path, std::string* out);
// Writes bytes to a temporary file beside the target, flushes it and renames it over the target, so readers
// see either the old or the new file, never a part of one.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);
// Appends bytes, creating the file when missing.
bool AppendFileBytes(std::string_view path, std::string_view bytes);
bool RemoveFile(std::string_view path);

// Creates every missing level of the path; true when the path then names a directory.
bool CreateDirectoryTree(std::string_view path);
// True when the path names an existing directory.
bool IsDirectory(std::string_view path);

}  // namespace bw::core
