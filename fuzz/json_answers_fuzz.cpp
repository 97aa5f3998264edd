// Server answers: the JSON document itself (both name modes, reads by path), and the store, update, risk
// notice and extension catalogue readers built on it.
#include <string>

#include "core/encoding.h"
#include "extensions/catalogue.h"
#include "fuzz/fuzz_input.h"
#include "net/json_document.h"
#include "store/store_api.h"
#include "update/risk_notice.h"
#include "update/update_check.h"

namespace {

using namespace bw;

// Names that become file or folder names must not climb or cross folders: not "." or "..", and no
// slash or backslash. An empty name is let through.
void CheckPlainName(const std::string& name) {
  if (name.empty()) return;
  BW_FUZZ_REQUIRE(name != "." && name != "..");
  BW_FUZZ_REQUIRE(name.find_first_of("/\\") == std::string::npos);
}

// Parses in the given name mode, then reads a fixed set of paths plus the fuzzer's own. Whatever
// tree the text builds, every read must give valid UTF-8 and a count of zero or more, and the
// reported error position must not lie past the text's end.
void ReadDocument(std::string_view text, int mode, std::string_view asked_path) {
  net::JsonDocument document;
  net::JsonError error;
  document.Parse(text, mode, &error);
  BW_FUZZ_REQUIRE(error.position <= text.size());
  // The empty path, nested keys with indices, and a doubled index cover the path forms; asked_path
  // brings whatever else the fuzzer finds.
  for (std::string_view path : {std::string_view(), std::string_view("list[0].appid"),
                                std::string_view("a.b[1]"), std::string_view("[0][0]"), asked_path}) {
    BW_FUZZ_REQUIRE(core::IsValidUtf8(document.GetText(path)));
    // The form called with true must keep the same UTF-8 promise.
    BW_FUZZ_REQUIRE(core::IsValidUtf8(document.GetText(path, true)));
    BW_FUZZ_REQUIRE(document.GetCount(path) >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  // The last piece is a path to read, so paths meet the trees the fuzzer builds.
  const std::vector<std::string_view> two = fuzz::Pieces(input, 2);
  // The same text and path are read in both name modes: 0, then kJsonBareNames.
  ReadDocument(two[0], 0, two[1]);
  ReadDocument(two[0], net::kJsonBareNames, two[1]);

  // The home list must stop at its capacity however many entries the input holds.
  BW_FUZZ_REQUIRE(store::ParseStoreList(input, store::kHomeListCapacity).size() <= store::kHomeListCapacity);
  for (const store::StoreEntry& entry : store::ParseStoreList(input, store::kSearchCapacity)) {
    store::ListItemText(entry);
    // An icon URL becomes a cache file name, which must be a plain name.
    CheckPlainName(store::CacheFileName(entry.icon_url));
  }
  store::ParseBanners(input);
  const store::AppDetails details = store::ParseAppDetails(input);
  store::AuthorLine(details);
  store::SplitContent(details.content);
  store::HostMark(details.picture_url);
  store::HasSecondPicture(details.picture2_url, store::HostMark(details.picture_url));
  store::ParseDownloadLink(input);
  const std::string cache_name = store::CacheFileName(input);
  CheckPlainName(cache_name);
  // A cache name built from raw input must still be valid UTF-8.
  BW_FUZZ_REQUIRE(core::IsValidUtf8(cache_name));

  const update::UpdateDocument document = update::ParseUpdateDocument(input);
  update::ChangelogText(document.changelog);
  update::ParseRiskNotice(input);

  for (const extensions::CatalogueEntry& entry : extensions::ParseCatalogue(input).entries) {
    CheckPlainName(entry.icon_file);
    CheckPlainName(entry.folder);
  }
  // Notice names must pass the catalogue's own plain-name test.
  for (const std::string& name : extensions::ParseNoticeNames(input)) {
    BW_FUZZ_REQUIRE(extensions::IsPlainName(name));
  }
  return 0;
}
