#include "content_routes.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "server_options.h"

namespace bw::server {
namespace fs = std::filesystem;

namespace {

bool SafeSegment(std::string_view segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  return segment.find_first_of(std::string_view("\\:\0", 3)) == std::string_view::npos;
}

bool Inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

std::optional<std::string> RegularFileInside(const fs::path& root, const fs::path& candidate) {
  std::error_code error;
  const fs::path real = fs::canonical(candidate, error);
  if (error || !fs::is_regular_file(real, error) || error || !Inside(root, real)) return std::nullopt;
  return real.string();
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<std::string> ResolveContentPath(const std::string& root, std::string_view request_path) {
  if (request_path.empty() || request_path.front() != '/') return std::nullopt;
  std::error_code error;
  const fs::path real_root = fs::canonical(root, error);
  if (error) return std::nullopt;

  fs::path candidate = real_root;
  std::string_view rest = request_path.substr(1);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (!SafeSegment(segment)) return std::nullopt;
    candidate /= std::string(segment);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }

  if (fs::is_directory(candidate, error)) return RegularFileInside(real_root, candidate / "index.html");
  if (request_path.back() == '/') return std::nullopt;  // names a folder, and this is none
  if (auto file = RegularFileInside(real_root, candidate)) return file;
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
  auto serve = [root](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> file = ResolveContentPath(root, req.path);
    std::optional<std::string> body;
    if (file) body = ReadFile(*file);
    if (!body) {
      res.status = 404;
      res.set_content("Not Found\n", "text/plain; charset=utf-8");
      return;
    }
    const std::string name = fs::path(*file).filename().string();
    res.set_content(std::move(*body), ContentType(name).c_str());
  };
  server.Get(".*", serve);
}

}  // namespace bw::server
