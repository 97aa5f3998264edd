/*
 * Wraps std::filesystem and fstreams so that paths are UTF-8 text. Filesystem calls take an
 * error_code and report failure through their return value.
 */
#include "core/files.h"

#include <fstream>
#include <random>

#include "platform/system.h"

namespace bw::core {

namespace fs = std::filesystem;

fs::path FsPath(std::string_view utf8) {
  // Going through u8string makes the bytes read as UTF-8 whatever the process locale is.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

bool FileExists(std::string_view path) {
  std::error_code ec;
  // Only a regular file counts; a directory gives false.
  return fs::is_regular_file(FsPath(path), ec);
}

bool ReadFileBytes(std::string_view path, std::string* out) {
  out->clear();
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An error during the read leaves out empty rather than holding part of the file.
  if (in.bad()) return false;
  *out = std::move(data);
  return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
  const fs::path target = FsPath(path);
  std::random_device rd;
  fs::path temp = target;
  // The random suffix keeps two writers of one target from sharing a temporary file.
  temp += ".tmp" + std::to_string(rd());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  // The new contents must be on disk before the name points at them, or a power cut could leave an empty
  // file.
  platform::SyncToDisk(PathText(temp));
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  // Syncing the directory makes the rename itself durable; a bare file name syncs the current
  // directory.
  platform::SyncToDisk(PathText(target.parent_path().empty() ? fs::path(".") : target.parent_path()));
  return true;
}

bool AppendFileBytes(std::string_view path, std::string_view bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool RemoveFile(std::string_view path) {
  std::error_code ec;
  // fs::remove gives false when nothing was there, so removing a missing file reports failure.
  return fs::remove(FsPath(path), ec);
}

bool CreateDirectoryTree(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(FsPath(path), ec);
  // The result comes from IsDirectory, so an existing directory gives true and an existing file
  // gives false.
  return IsDirectory(path);
}

bool IsDirectory(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(FsPath(path), ec);
}

}  // namespace bw::core
