/*
 * Hashes a file with OpenSSL's EVP SHA-256 in 64 KiB reads and formats the digest as lowercase
 * hex. It also checks that a text has the shape of a SHA-256 hex digest.
 */
#include "toolkit/file_digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace bw::toolkit {

std::string FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // The unique_ptr frees the context on every return path.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  char buffer[1 << 16];
  // The last short read sets failbit and ends the loop, but gcount still reports its bytes, so the
  // tail is hashed.
  while (in) {
    in.read(buffer, sizeof buffer);
    if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(in.gcount())) != 1) {
      return {};
    }
  }
  // bad() separates a real read error from the normal end of file.
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

bool IsSha256Hex(std::string_view text) {
  // Case is not normalised here; callers lower the text before comparing it to FileSha256.
  if (text.size() != 64) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace bw::toolkit
