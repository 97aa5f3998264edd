// Symmetric encryption on OpenSSL EVP for the cloud-drive exchange. Inputs and outputs are byte strings;
// any failure gives empty bytes. Nothing here throws.
#pragma once

#include <string>
#include <string_view>

namespace bw::net {

// Encrypts with "CIPHER-MODE": cipher AES (128-bit key), AES192, AES256, DES or 3DES; mode CBC, ECB, OFB,
// CFB (8-bit feedback) or CTS (AES only). "RC2" and "RC4" go to StreamEncrypt. The key is cut or
// zero-filled to the cipher's key length; the IV likewise to its block length (zeros when empty). The data
// is padded per `padding`: 1 and 6 none, 2 zeros, 3 ANSI X9.23, 4 ISO 10126, 5 and 7 PKCS#7 (0 means 5; an
// aligned input gets a whole block); the result is the raw cipher text of the whole blocks of the padded
// data, so unpadded data that does not fill its last block loses that block.
std::string BlockEncrypt(std::string_view data, std::string_view key, std::string_view algorithm,
                         int padding = 5, std::string_view iv = {});

// One-shot RC2 (CBC, zero IV, effective key bits = key bits, PKCS#7 padding) or RC4 with the key as given.
std::string StreamEncrypt(std::string_view data, std::string_view key, std::string_view algorithm);

}  // namespace bw::net
