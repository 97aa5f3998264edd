// A folder of cached pictures filled from the network: a picture whose file is there is reused unchanged;
// the missing ones of a list are fetched side by side, each by one aria2c run into a private folder and then
// moved to its cache name, so two fetches of one name or a server-chosen name never clash.
#pragma once

#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::store {

struct PictureWanted {
  std::string url;
  std::string file_name;  // the cache name: a plain file name (see CacheFileName); empty = nothing to fetch
};

// The most aria2c runs at once.
inline constexpr int kParallelPictureFetches = 4;

// Creates folder with its parents and fetches every wanted picture whose file is missing (each name once).
// Blocks until all runs ended; a failed fetch leaves its file missing. Returns how many were fetched.
int FetchMissingPictures(core::CommandRunner& runner, const std::string& tool_dir, const std::string& folder,
                         const std::vector<PictureWanted>& wanted, const core::RunControl& control);

// The cached file's path, or empty when the name is empty or the file is missing.
std::string CachedPicturePath(const std::string& folder, const std::string& file_name);

// The bytes of a cached picture when its declared size is sane; empty otherwise.
std::string ReadCachedPicture(const std::string& folder, const std::string& file_name);

}  // namespace bw::store
