/*
 * Serves the files of a content folder through the HTTP library. A request path is checked segment
 * by segment, resolved through links, and required to stay inside the canonical root before any
 * file is opened. The Range answer then shapes the body into pieces: plain file slices, or
 * multipart heads between slices. A content provider streams these pieces a chunk at a time from a
 * file stream it shares with its closure.
 */
#include "content_routes.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "byte_ranges.h"
#include "server_options.h"

namespace bw::server {
namespace fs = std::filesystem;

namespace {

// Refuses names that step up or stay put, and names holding a backslash, colon or NUL. The view is
// given length 3 so that the NUL counts as a character to look for.
bool SafeSegment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  return segment.find_first_of(std::string_view("\\:\0", 3)) == std::string_view::npos;
}

// Compares path elements rather than text, so "/srv/siteX/a" is not inside "/srv/site"; a
// candidate equal to root counts as inside.
bool Inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

// The check runs on the canonical path, so links are followed first and one that points out of
// root is refused; a missing file fails canonical and gives nullopt.
std::optional<std::string> RegularFileInside(const fs::path& root, const fs::path& candidate) {
  std::error_code error;
  const fs::path real = fs::canonical(candidate, error);
  if (error || !fs::is_regular_file(real, error) || error || !Inside(root, real)) return std::nullopt;
  return real.string();
}

// The most bytes one provider call reads and writes.
constexpr std::size_t kChunk = 64 * 1024;

// What an answer's body is made of: text of its own (a multipart part's head) or a slice of the file.
struct Piece {
  // Text pieces use offset 0 and length text.size(); file pieces have empty text and say where in
  // the file to read, and how much.
  std::string text;
  std::uint64_t file_offset = 0;
  std::uint64_t length = 0;
};

// One range gives a single file slice. Several give, for each range, a part head and then the
// slice, with a CRLF before every head but the first, and a closing boundary last; ranges 0-9 and
// 20-29 make five pieces.
std::vector<Piece> Pieces(const RangeAnswer& answer, std::uint64_t size, const std::string& type,
                          const std::string& boundary) {
  if (answer.kind == RangeAnswer::Kind::kWhole) return {Piece{{}, 0, size}};
  if (answer.ranges.size() == 1) {
    const ByteRange& range = answer.ranges.front();
    return {Piece{{}, range.first, range.last - range.first + 1}};
  }
  std::vector<Piece> pieces;
  for (const ByteRange& range : answer.ranges) {
    std::string head = "--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: bytes " +
                       std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                       std::to_string(size) + "\r\n\r\n";
    if (!pieces.empty()) head.insert(0, "\r\n");
    pieces.push_back(Piece{head, 0, head.size()});
    pieces.push_back(Piece{{}, range.first, range.last - range.first + 1});
  }
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  pieces.push_back(Piece{tail, 0, tail.size()});
  return pieces;
}

// Writes the body from offset on in chunks read from the file as the client takes them, so an answer holds
// one chunk in memory whatever its size.
bool WritePieces(const std::vector<Piece>& pieces, std::ifstream& file, std::size_t offset,
                 httplib::DataSink& sink) {
  std::uint64_t start = 0;
  for (const Piece& piece : pieces) {
    // offset counts the bytes already sent, and start tracks where each piece begins. With pieces
    // of 50 and 100 bytes and offset 70, the second piece is used, with within 20.
    if (offset >= start + piece.length) {
      start += piece.length;
      continue;
    }
    const std::uint64_t within = offset - start;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - within, kChunk));
    // Each call writes from one piece only, at most kChunk bytes; the rest goes out on later calls
    // with a larger offset.
    if (!piece.text.empty()) return sink.write(piece.text.data() + within, count);
    std::string chunk(count, '\0');
    // Seeking on every call keeps the read at the right place whatever offset the provider is
    // called with.
    file.seekg(static_cast<std::streamoff>(piece.file_offset + within));
    if (!file.read(chunk.data(), static_cast<std::streamsize>(count))) return false;  // the file shrank
    return sink.write(chunk.data(), count);
  }
  // An offset at or past the total length has nothing left to write.
  return false;
}

std::uint64_t Length(const std::vector<Piece>& pieces) {
  std::uint64_t length = 0;
  for (const Piece& piece : pieces) length += piece.length;
  return length;
}

void Answer(const std::string& file_path, const httplib::Request& req, httplib::Response& res) {
  // Shared, so the open stream outlives this function inside the provider's closure.
  auto file = std::make_shared<std::ifstream>(file_path, std::ios::binary);
  std::error_code error;
  const std::uint64_t size = fs::file_size(file_path, error);
  if (!*file || error) {
    res.status = 404;
    res.set_content("Not Found\n", "text/plain; charset=utf-8");
    return;
  }
  const std::string type = ContentType(fs::path(file_path).filename().string());
  const RangeAnswer answer = ParseByteRanges(req.get_header_value("Range"), size);
  res.set_header("Accept-Ranges", "bytes");
  if (answer.kind == RangeAnswer::Kind::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    res.set_content("Range Not Satisfiable\n", "text/plain; charset=utf-8");
    return;
  }
  std::string body_type = type;
  // The boundary depends only on the size, and the same string is used in the part heads and in
  // the Content-Type.
  const std::string boundary = "bridgewick-byteranges-" + std::to_string(size);
  if (answer.kind == RangeAnswer::Kind::kPartial) {
    res.status = 206;
    // One range is sent bare, with its own Content-Range header; with several, each part head
    // carries its range instead.
    if (answer.ranges.size() == 1) {
      const ByteRange& range = answer.ranges.front();
      res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                          std::to_string(range.last) + "/" + std::to_string(size));
    } else {
      body_type = "multipart/byteranges; boundary=" + boundary;
    }
  }
  auto pieces = std::make_shared<const std::vector<Piece>>(Pieces(answer, size, type, boundary));
  const std::uint64_t length = Length(*pieces);
  // An empty body is answered directly rather than through a provider of length zero.
  if (length == 0) {
    res.set_content("", body_type);
    return;
  }
  // length is cast to size_t, the width the provider call takes.
  res.set_content_provider(static_cast<std::size_t>(length), body_type,
                           [pieces, file](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             return WritePieces(*pieces, *file, offset, sink);
                           });
}

}  // namespace

std::optional<std::string> ResolveContentPath(const std::string& root, std::string_view request_path) {
  if (request_path.empty() || request_path.front() != '/') return std::nullopt;
  std::error_code error;
  const fs::path real_root = fs::canonical(root, error);
  if (error) return std::nullopt;

  // The path is built from the root by appending checked segments one at a time. "/a//b" is
  // refused at its empty segment, while "/" leaves the root itself.
  fs::path candidate = real_root;
  std::string_view rest = request_path.substr(1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (!SafeSegment(segment)) return std::nullopt;
    candidate /= std::string(segment);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }

  // A folder, even one named without a trailing slash, is answered by its index.html, which must
  // itself be a regular file inside root.
  if (fs::is_directory(candidate, error)) return RegularFileInside(real_root, candidate / "index.html");
  if (request_path.back() == '/') return std::nullopt;  // names a folder, and this is none
  if (auto file = RegularFileInside(real_root, candidate)) return file;
  // "/download" falls back to download.html only when no file by that name exists.
  if (request_path == "/download") return RegularFileInside(real_root, real_root / "download.html");
  return std::nullopt;
}

std::string ContentType(std::string_view path) {
  struct Type {
    std::string_view extension;
    const char* type;
  };
  static constexpr Type kTypes[] = {
      {".json", "application/json; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".7z", "application/x-7z-compressed"},
      {".zip", "application/zip"},
      {".apk", "application/vnd.android.package-archive"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},
  };
  // Matching is by suffix and case-sensitive, so "A.PNG" gets octet-stream; the first match in
  // table order wins.
  for (const Type& type : kTypes) {
    if (path.size() >= type.extension.size() &&
        path.substr(path.size() - type.extension.size()) == type.extension) {
      return type.type;
    }
  }
  return "application/octet-stream";
}

void RegisterContentRoutes(httplib::Server& server, const ServerOptions& options) {
  const std::string root = options.content_root;
  // root is copied into the handler, so the options need not outlive registration.
  auto serve = [root](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> file = ResolveContentPath(root, req.path);
    if (!file) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain; charset=utf-8");
      return;
    }
    Answer(*file, req, res);
  };
  // The ".*" pattern catches every GET path; a path that is missing or refused gets 404.
  server.Get(".*", serve);
}

}  // namespace bw::server
