// The reference server's content side: files of one content folder served by GET and HEAD, with every
// request path checked before it touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace bw::server {

struct ServerOptions;

// The file a request path names inside root, or nullopt when the path must be refused: not starting with
// "/", an empty segment, a segment that is ".." or "." or holds "\", ":" or a NUL, or a file that (after
// links) lies outside root. request_path is already percent-decoded (the server library decodes it), so
// "%2e%2e" is refused as "..". A trailing "/" names a folder. A folder is served by its
// "index.html"; "/download" is also served from "download.html". Only regular files are returned.
std::optional<std::string> ResolveContentPath(const std::string& root, std::string_view request_path);

// The media type by file extension (json, html, txt, 7z, zip, apk, png, jpg, ico, svg); octet-stream else.
std::string ContentType(std::string_view path);

// GET and HEAD for every path: the file from the content folder, or 404. A Range header gets 206 with one
// range or multipart/byteranges with several, 416 when ParseByteRanges refuses it. The file is read as it is
// sent, a chunk at a time. Register it after the feature
// routes, since the server tries routes in the order they were registered.
void RegisterContentRoutes(httplib::Server& server, const ServerOptions& options);

}  // namespace bw::server
