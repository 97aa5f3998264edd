/*
 * Creates a new private folder with a random suffix under $TMPDIR when it is set and non-empty,
 * else under /tmp; an empty string reports failure.
 */
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/private_temp.h"

namespace bw::platform {

std::string MakePrivateTempDir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  return MakePrivateDirIn((tmp != nullptr && *tmp != '\0') ? tmp : "/tmp", prefix);
}

std::string MakePrivateDirIn(std::string_view parent, std::string_view prefix) {
  std::string base(parent);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are dropped, so "/tmp/" yields "/tmp/prefixXXXXXX".
  std::string pattern = base + "/" + std::string(prefix) + "XXXXXX";
  // mkdtemp rewrites the six X's in place, so it needs a writable, nul-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700 and a name no other process holds.
  if (mkdtemp(buffer.data()) == nullptr) return {};
  return std::string(buffer.data());
}

}  // namespace bw::platform
