/*
 * Symmetric encryption over OpenSSL's EVP interface in a private library context. BlockEncrypt
 * parses "CIPHER-MODE" against two tables, fits the key and IV to the cipher's sizes, pads the
 * data itself and passes only whole blocks to Encrypt with OpenSSL's padding off. StreamEncrypt
 * sends RC2 and RC4 straight to Encrypt, with the key length taken from the key. Every failure
 * returns an empty string.
 */
#include "net/block_cipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

#include "core/text.h"

namespace bw::net {

namespace {

// One entry per accepted cipher name; evp_prefix plus a mode's evp_suffix forms the OpenSSL name,
// e.g. "AES192" with "CBC" gives "AES-192-CBC".
struct CipherSpec {
  std::string_view name;  // as in "AES-CBC"
  std::string_view evp_prefix;
  size_t key_length;
};

constexpr CipherSpec kCiphers[] = {
    {"AES", "AES-128-", 16}, {"AES192", "AES-192-", 24}, {"AES256", "AES-256-", 32},
    {"DES", "DES-", 8},      {"3DES", "DES-EDE3-", 24},
};

struct ModeSpec {
  std::string_view name;
  std::string_view evp_suffix;
};

// The user-facing name and OpenSSL's differ for two modes: CFB means 8-bit feedback, and CTS means
// CBC with ciphertext stealing.
constexpr ModeSpec kModes[] = {
    {"CBC", "CBC"}, {"ECB", "ECB"}, {"OFB", "OFB"}, {"CFB", "CFB8"}, {"CTS", "CBC-CTS"},
};

struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherDeleter {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// DES, RC2 and RC4 live in OpenSSL's legacy provider; a library context of our own holds it, so the rest
// of the process keeps OpenSSL's defaults.
OSSL_LIB_CTX* Library() {
  // Built on the first call; if OSSL_LIB_CTX_new fails, the null is kept and every Encrypt returns
  // empty.
  static OSSL_LIB_CTX* library = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    if (ctx) {
      OSSL_PROVIDER_load(ctx, "default");
      OSSL_PROVIDER_load(ctx, "legacy");
    }
    return ctx;
  }();
  return library;
}

const auto* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Encrypts in one update; `variable_key` takes the key length from the key (RC2, RC4).
std::string Encrypt(const std::string& evp_name, std::string_view data, std::string_view key,
                    std::string_view iv, bool pkcs_padding, bool variable_key) {
  if (!Library()) return {};
  std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(Library(), evp_name.c_str(), nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) return {};
  // The cipher is set first without a key or IV, so that the key length can be changed or checked
  // before the second init supplies the key.
  if (EVP_EncryptInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, nullptr) != 1) return {};
  if (variable_key) {
    // For RC2, the effective key bits are set to the whole key; e.g. a 5-byte key gives 40 bits.
    if (key.empty() || EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1) return {};
    if (evp_name == "RC2-CBC" && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_SET_RC2_KEY_BITS,
                                                     static_cast<int>(key.size() * 8), nullptr) != 1) {
      return {};
    }
  } else if (static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx.get())) != key.size()) {
    return {};
  }
  const unsigned char* iv_bytes = iv.empty() ? nullptr : Bytes(iv);
  if (EVP_EncryptInit_ex2(ctx.get(), nullptr, Bytes(key), iv_bytes, nullptr) != 1) return {};
  EVP_CIPHER_CTX_set_padding(ctx.get(), pkcs_padding ? 1 : 0);
  // Room for the data plus two blocks covers the extra block that OpenSSL's final step may add
  // when padding is on.
  std::string out(data.size() + 2 * EVP_MAX_BLOCK_LENGTH, '\0');
  auto* out_bytes = reinterpret_cast<unsigned char*>(out.data());
  int written = 0, final_written = 0;
  if (EVP_EncryptUpdate(ctx.get(), out_bytes, &written, Bytes(data), static_cast<int>(data.size())) != 1)
    return {};
  if (EVP_EncryptFinal_ex(ctx.get(), out_bytes + written, &final_written) != 1) return {};
  out.resize(static_cast<size_t>(written + final_written));
  return out;
}

std::string Pad(std::string_view data, size_t block, int padding) {
  std::string padded(data);
  // p is always 1..block, and a whole block when the data is aligned; e.g. AES with 20 bytes gives
  // p = 12, and with 32 bytes p = 16.
  size_t p = block - data.size() % block;
  switch (padding) {
    case 2:
      padded.append(p, '\0');
      break;
    case 3:
      padded.append(p - 1, '\0');
      padded.push_back(static_cast<char>(p));
      break;
    case 4:
      for (size_t i = 0; i + 1 < p; ++i) {
        unsigned char r = 0;
        while (r == 0) {
          // Random filler bytes are drawn until one is non-zero; a failed draw makes Pad return
          // empty, which ends the encryption with an empty result.
          if (RAND_bytes(&r, 1) != 1) return {};
        }
        padded.push_back(static_cast<char>(r));
      }
      padded.push_back(static_cast<char>(p));
      break;
    case 5:
    case 7:
      padded.append(p, static_cast<char>(p));
      break;
    default:  // 1 and 6: none
      break;
  }
  return padded;
}

}  // namespace

std::string StreamEncrypt(std::string_view data, std::string_view key, std::string_view algorithm) {
  // Bounding the input to half of INT32_MAX keeps the sizes within the int that EVP_EncryptUpdate
  // takes.
  if (data.size() > static_cast<size_t>(INT32_MAX) / 2) return {};
  if (algorithm == "RC2") return Encrypt("RC2-CBC", data, key, {}, true, true);
  if (algorithm == "RC4") return Encrypt("RC4", data, key, {}, false, true);
  return {};
}

std::string BlockEncrypt(std::string_view data, std::string_view key, std::string_view algorithm, int padding,
                         std::string_view iv) {
  if (algorithm == "RC2" || algorithm == "RC4") return StreamEncrypt(data, key, algorithm);
  if (data.size() > static_cast<size_t>(INT32_MAX) / 2) return {};
  std::vector<std::string> parts = core::SplitText(algorithm, "-");
  if (parts.size() != 2) return {};
  const CipherSpec* cipher = nullptr;
  for (const CipherSpec& c : kCiphers) {
    if (c.name == parts[0]) cipher = &c;
  }
  const ModeSpec* mode = nullptr;
  for (const ModeSpec& m : kModes) {
    if (m.name == parts[1]) mode = &m;
  }
  if (!cipher || !mode) return {};
  if (padding == 0) padding = 5;
  if (padding < 1 || padding > 7) return {};

  // 3DES has a 24-byte key but 8-byte blocks, so the key length alone cannot decide the block
  // size.
  size_t block = cipher->key_length == 8 || cipher->evp_prefix == "DES-EDE3-" ? 8 : 16;
  std::string full_key(key.substr(0, cipher->key_length));
  full_key.resize(cipher->key_length, '\0');
  std::string full_iv(iv.substr(0, block));
  full_iv.resize(block, '\0');
  std::string padded = Pad(data, block, padding);
  // With padding 1 or 6, 20 bytes under AES keep only their first 16; less than one block leaves
  // nothing, and the call returns empty.
  padded.resize(padded.size() - padded.size() % block);  // a partial last block is not kept
  if (padded.empty()) return {};
  // ECB gets no IV at all; the zero-filled full_iv is passed only to the chaining modes.
  bool uses_iv = mode->name != "ECB";
  return Encrypt(std::string(cipher->evp_prefix) + std::string(mode->evp_suffix), padded, full_key,
                 uses_iv ? std::string_view(full_iv) : std::string_view(), false, false);
}

}  // namespace bw::net
