// SHA-256 of downloaded files, checked against the digest the document that names them carries.
#pragma once

#include <string>
#include <string_view>

namespace bw::toolkit {

// Lowercase hex SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::string& path);

// True for 64 hex digits (either case).
bool IsSha256Hex(std::string_view text);

}  // namespace bw::toolkit
