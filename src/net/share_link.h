// Turns a cloud-drive share link into a direct download address by the drive's web download exchange: read
// the share page, ask the download API (a signed request), follow its answer. Nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/run_control.h"
#include "net/web_client.h"

namespace bw::net {

// Where the drive lives and the key of its login identifier: settings, so a drive change needs no new build.
struct CloudDriveSettings {
  std::string origin = "https://www.123pan.com";          // scheme and host of the drive's web site
  std::string share_referer = "https://www.123pan.com/";  // a page on that site, sent as referer
  std::string uuid_key = "5081726354617283";              // 16-character AES key of the identifier
};

// Values cut from a share page, kept as written there.
struct ShareFileInfo {
  std::string etag, file_id, s3_key_flag, share_key, size;
};

// The direct address, or empty text (or text that is not an address) when a step failed or cancel was
// raised (it ends the request under way).
std::string ResolveShareLink(std::string_view share_link, const CloudDriveSettings& settings,
                             WebClient& client, const std::optional<core::CancelToken>& cancel = {});
std::string ResolveShareLink(std::string_view share_link);

// The pieces of the exchange, for its tests.
ShareFileInfo CutShareFileInfo(std::string_view page);
// Lowercase hex of the identifier encrypted with AES-CBC (key and IV = key, PKCS#7).
std::string LoginUuid(std::string_view identifier, std::string_view key);
// The header block of the download API request, ending in "loginuuid: " + login_uuid.
std::string CloudApiHeaders(const CloudDriveSettings& settings, std::string_view login_uuid);
// The download API body: ShareKey, FileID, S3keyFlag, Size, Etag, values inserted verbatim.
std::string ShareDownloadBody(const ShareFileInfo& info);
// Our script that defines key(address): the address with the drive web client's request signature.
std::string_view SigningScript();

}  // namespace bw::net
