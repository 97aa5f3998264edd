#include "store/picture_cache.h"

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "core/files.h"
#include "store/picture_check.h"
#include "toolkit/download.h"

namespace bw::store {

int FetchMissingPictures(core::CommandRunner& runner, const std::string& tool_dir, const std::string& folder,
                         const std::vector<PictureWanted>& wanted, const core::RunControl& control) {
  if (!core::CreateDirectoryTree(folder)) return 0;
  std::vector<const PictureWanted*> missing;
  std::set<std::string> names;
  for (const PictureWanted& picture : wanted) {
    if (picture.file_name.empty() || picture.url.empty()) continue;
    if (core::FileExists(folder + "/" + picture.file_name)) continue;
    if (names.insert(picture.file_name).second) missing.push_back(&picture);
  }
  std::atomic<size_t> next{0};
  std::atomic<int> fetched{0};
  auto worker = [&](int slot) {
    const std::string part = folder + "/.part-" + std::to_string(slot);
    for (size_t i = next++; i < missing.size(); i = next++) {
      if (control.cancel && control.cancel->cancelled()) return;
      std::error_code error;
      std::filesystem::remove_all(core::FsPath(part), error);
      if (!core::CreateDirectoryTree(part)) return;
      const toolkit::DownloadResult result =
          toolkit::DownloadToFolder(runner, tool_dir, missing[i]->url, part, control, nullptr);
      if (result.ok()) {
        std::filesystem::rename(core::FsPath(result.saved_path),
                                core::FsPath(folder + "/" + missing[i]->file_name), error);
        if (!error) ++fetched;
      }
    }
    std::error_code error;
    std::filesystem::remove_all(core::FsPath(part), error);
  };
  const int threads = static_cast<int>(std::min<size_t>(missing.size(), kParallelPictureFetches));
  std::vector<std::thread> pool;
  for (int slot = 0; slot < threads; ++slot) pool.emplace_back(worker, slot);
  for (std::thread& thread : pool) thread.join();
  return fetched;
}

std::string CachedPicturePath(const std::string& folder, const std::string& file_name) {
  if (file_name.empty()) return {};
  const std::string path = folder + "/" + file_name;
  return core::FileExists(path) ? path : std::string();
}

std::string ReadCachedPicture(const std::string& folder, const std::string& file_name) {
  const std::string path = CachedPicturePath(folder, file_name);
  std::string bytes;
  if (path.empty() || !core::ReadFileBytes(path, &bytes) || !PictureSizeSane(bytes)) return {};
  return bytes;
}

}  // namespace bw::store
