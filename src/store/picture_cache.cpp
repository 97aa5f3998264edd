/*
 * Keeps a folder of cached pictures filled from the network, fetching only the files that are
 * missing. FetchMissingPictures removes duplicate names, then runs up to kParallelPictureFetches
 * threads that take indices from a shared atomic counter. Each thread claims the target path in a
 * process-wide in-flight set through Claim, downloads into its own part folder, renames the saved
 * file onto the cache name and calls Release, which wakes any waiters. CachedPicturePath and
 * ReadCachedPicture read the results back, and ReadCachedPicture rejects bytes whose declared size
 * PictureSizeSane refuses.
 */
#include "store/picture_cache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "core/files.h"
#include "store/picture_check.h"
#include "toolkit/download.h"

namespace bw::store {
namespace {

// Cache files being fetched anywhere in the process: a list that wants a picture another list is fetching
// waits for that run instead of fetching it again.
std::mutex in_flight_mutex;
std::condition_variable in_flight_done;
std::set<std::string> in_flight;

// True when this caller claimed the path; false when another run fetched it meanwhile.
bool Claim(const std::string& path, const core::RunControl& control) {
  std::unique_lock lock(in_flight_mutex);
  // The wait polls every 200 ms instead of relying on a notify alone, so a cancel raised while
  // another run holds the path ends the wait within that period.
  while (in_flight.count(path) > 0) {
    if (control.cancel && control.cancel->cancelled()) return false;
    in_flight_done.wait_for(lock, std::chrono::milliseconds(200));
  }
  // This check comes after the wait: if the run that held the path finished it, the file now
  // exists and this caller skips it rather than fetching it again.
  if (core::FileExists(path)) return false;
  in_flight.insert(path);
  return true;
}

void Release(const std::string& path) {
  {
    std::lock_guard lock(in_flight_mutex);
    in_flight.erase(path);
  }
  // Notifies every waiter because waiters on different paths share one condition variable; each
  // one re-checks its own path in Claim's loop.
  in_flight_done.notify_all();
}

}  // namespace

int FetchMissingPictures(core::CommandRunner& runner, const std::string& tool_dir, const std::string& folder,
                         const std::vector<PictureWanted>& wanted, const core::RunControl& control) {
  // When the folder cannot be made, 0 is returned and no thread is started.
  if (!core::CreateDirectoryTree(folder)) return 0;
  std::vector<const PictureWanted*> missing;
  std::set<std::string> names;
  for (const PictureWanted& picture : wanted) {
    // Entries with no name or URL are skipped, and the names set drops repeats: two URLs that both
    // end in icon.png give one fetch.
    if (picture.file_name.empty() || picture.url.empty()) continue;
    if (core::FileExists(folder + "/" + picture.file_name)) continue;
    if (names.insert(picture.file_name).second) missing.push_back(&picture);
  }
  // Working folders unique in the process: two lists may fill one cache folder at the same time.
  static std::atomic<unsigned> run_counter{0};
  // The run number keeps the part folders of concurrent calls apart.
  const unsigned run = run_counter++;
  std::atomic<size_t> next{0};
  std::atomic<int> fetched{0};
  auto worker = [&, run](int slot) {
    // Slot 1 of run 3 gives ".part-3-1", so no two threads in the process share a part folder.
    const std::string part = folder + "/.part-" + std::to_string(run) + "-" + std::to_string(slot);
    // Each next++ hands an index to exactly one thread; a thread stops once its index reaches
    // missing.size().
    for (size_t i = next++; i < missing.size(); i = next++) {
      if (control.cancel && control.cancel->cancelled()) return;
      const std::string target = folder + "/" + missing[i]->file_name;
      if (!Claim(target, control)) continue;
      std::error_code error;
      // Clears whatever an earlier picture left in this part folder, so the saved file found below
      // belongs to this download.
      std::filesystem::remove_all(core::FsPath(part), error);
      if (!core::CreateDirectoryTree(part)) {
        // Releases before returning so that runs waiting on this path are not left blocked; this
        // thread stops, while the other threads go on.
        Release(target);
        return;
      }
      const toolkit::DownloadResult result =
          toolkit::DownloadToFolder(runner, tool_dir, missing[i]->url, part, control, nullptr);
      if (result.ok()) {
        // Moves the server-named file onto the cache name; a failed rename leaves the picture
        // missing and uncounted, and the part folder is removed at the end.
        std::filesystem::rename(core::FsPath(result.saved_path), core::FsPath(target), error);
        if (!error) ++fetched;
      }
      Release(target);
    }
    std::error_code error;
    std::filesystem::remove_all(core::FsPath(part), error);
  };
  // Starts one thread per missing picture, up to the limit; with nothing missing, no thread starts
  // and 0 is returned.
  const int threads = static_cast<int>(std::min<size_t>(missing.size(), kParallelPictureFetches));
  std::vector<std::thread> pool;
  for (int slot = 0; slot < threads; ++slot) pool.emplace_back(worker, slot);
  // The join is required because the worker captures locals such as missing, next and fetched by
  // reference.
  for (std::thread& thread : pool) thread.join();
  return fetched;
}

std::string CachedPicturePath(const std::string& folder, const std::string& file_name) {
  // Without this check, an empty name would give folder plus "/", which names an existing folder.
  if (file_name.empty()) return {};
  const std::string path = folder + "/" + file_name;
  return core::FileExists(path) ? path : std::string();
}

std::string ReadCachedPicture(const std::string& folder, const std::string& file_name) {
  const std::string path = CachedPicturePath(folder, file_name);
  std::string bytes;
  // Empty for a missing file, a failed read or an out-of-bound header, so callers decode only
  // bytes with a sane declared size.
  if (path.empty() || !core::ReadFileBytes(path, &bytes) || !PictureSizeSane(bytes)) return {};
  return bytes;
}

}  // namespace bw::store
