/*
 * Checks BlockEncrypt and StreamEncrypt against known-answer vectors. It then pins down how each
 * padding mode number changes the length and content of the output, and how short or long keys and
 * IVs are fitted. Test data is written as hex and turned into bytes by Bytes. Results are turned
 * back into lowercase hex by Hex, so a failure prints readably.
 */
#include "net/block_cipher.h"

#include <gtest/gtest.h>

namespace bw::net {
namespace {

// Each byte becomes two lowercase digits, high nibble first. Reading through unsigned char keeps
// bytes of 0x80 and up from going negative before the shift.
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kHex[c >> 4], kHex[c & 0xF]};
  return out;
}

// Reads two hex digits at a time. A trailing odd digit is dropped, because the loop needs i + 1 to
// lie inside the string.
std::string Bytes(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// NIST SP 800-38A (AES) and the classic DES example; unpadded, so the result is the plain cipher text.
TEST(BlockEncryptTest, KnownAnswers) {
  const std::string nist_key = "2b7e151628aed2a6abf7158809cf4f3c";
  const std::string nist_iv = "000102030405060708090a0b0c0d0e0f";
  const std::string nist_text = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51";
  struct Case {
    std::string algorithm, key, iv, data, expected;
  };
  const Case cases[] = {
      {"AES-CBC", nist_key, nist_iv, nist_text,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {"AES-ECB", nist_key, "", nist_text,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"},
      {"AES-OFB", nist_key, nist_iv, nist_text.substr(0, 32), "3b3fd92eb72dad20333449f8e83cfb4a"},
      {"AES-CFB", nist_key, nist_iv, nist_text.substr(0, 36), "3b79424c9c0dd436bace9e0ed4586a4f"},  // 8-bit
      {"AES-CTS", nist_key, nist_iv, nist_text,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {"AES192-CBC", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", nist_iv, nist_text.substr(0, 32),
       "4f021db243bc633d7178183a9fa071e8"},
      {"AES256-CBC", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", nist_iv,
       nist_text.substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
      {"DES-ECB", "133457799bbcdff1", "", "0123456789abcdef", "85e813540f0ab405"},
      {"3DES-ECB", "133457799bbcdff1133457799bbcdff1133457799bbcdff1", "", "0123456789abcdef",
       "85e813540f0ab405"},
  };
  for (const Case& c : cases) {
    // Padding mode 1 adds nothing, so the output is exactly the cipher text of these inputs. An
    // empty IV string is passed for the ECB rows.
    EXPECT_EQ(Hex(BlockEncrypt(Bytes(c.data), Bytes(c.key), c.algorithm, 1, Bytes(c.iv))), c.expected)
        << c.algorithm;
  }
  // The well-known RC4 example and the RFC 2268 RC2 vector (CBC with a zero IV: the first block is ECB).
  EXPECT_EQ(Hex(StreamEncrypt("Plaintext", "Key", "RC4")), "bbf316e8d940af0ad3");
  // BlockEncrypt given RC4 returns the same bytes as StreamEncrypt, so the stream cipher is
  // reachable through either entry.
  EXPECT_EQ(Hex(BlockEncrypt("Plaintext", "Key", "RC4")), "bbf316e8d940af0ad3");
  // RC2 through StreamEncrypt pads a full 8-byte input with a second block: 8 bytes in, 16 out.
  // Only the first block is compared with the vector.
  std::string rc2 = StreamEncrypt(std::string(8, '\xff'), std::string(8, '\xff'), "RC2");
  ASSERT_EQ(rc2.size(), 16u);
  EXPECT_EQ(Hex(rc2.substr(0, 8)), "278b27e42e2f0d49");
  // An algorithm name that is not known yields an empty string rather than an error.
  EXPECT_EQ(StreamEncrypt("x", "k", "RC5"), "");
}

TEST(BlockEncryptTest, PaddingAndLengths) {
  const std::string key = "0123456789abcdef";
  struct Case {
    std::string algorithm;
    size_t data_length;
    int padding;
    size_t result_length;
  };
  // Reading the rows: modes 0 and 5 append a whole block to aligned data (16→32). Mode 1 adds
  // nothing and refuses unaligned data (15→0). Mode 6 drops a partial tail (17→16). Modes 7, 3, 4
  // and 2 round up to the next block (36→48, 20→32, 1→16, even 0→16). Modes 8 and -1, an unknown
  // mode or cipher, and CTS with DES all give an empty result. DES works in 8-byte blocks (8→16,
  // 3→8).
  const Case cases[] = {
      {"AES-CBC", 16, 5, 32},  {"AES-CBC", 16, 0, 32}, {"AES-CBC", 16, 1, 16}, {"AES-CBC", 15, 1, 0},
      {"AES-CBC", 17, 6, 16},  {"AES-CBC", 36, 7, 48}, {"AES-CBC", 20, 3, 32}, {"AES-CBC", 1, 4, 16},
      {"AES-CBC", 0, 2, 16},   {"AES-CBC", 16, 8, 0},  {"AES-CBC", 16, -1, 0}, {"DES-CBC", 8, 5, 16},
      {"3DES-OFB", 3, 7, 8},   {"AES-XTS", 16, 5, 0},  {"RC6-CBC", 16, 5, 0},  {"AES", 16, 5, 0},
      {"AES-CBC-X", 16, 5, 0}, {"DES-CTS", 16, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlockEncrypt(std::string(c.data_length, 'd'), key, c.algorithm, c.padding).size(),
              c.result_length)
        << c.algorithm << " " << c.data_length << " padding " << c.padding;
  }

  // The padding bytes, seen through ECB: in CBC the padding block is E(C1 xor padding).
  const std::string data(16, 'd');
  // c1 is the single cipher block of the unpadded encryption. It is the chaining input for the
  // padding block that follows it in padded output.
  std::string c1 = BlockEncrypt(data, key, "AES-CBC", 1);
  auto padding_block = [&](int padding) {
    std::string cbc = BlockEncrypt(data, key, "AES-CBC", padding);
    // Skips the 16-byte data block and keeps only what the padding mode appended.
    return cbc.substr(16);
  };
  auto expected_block = [&](const std::string& pad) {
    std::string x = c1;
    for (size_t i = 0; i < 16; ++i) x[i] = static_cast<char>(x[i] ^ pad[i]);
    // Rebuilds the expected padding block by hand: c1 is xored with the candidate padding
    // plaintext, and that single block is encrypted in ECB.
    return BlockEncrypt(x, key, "AES-ECB", 1);
  };
  // For 16 bytes of data the padding is a full block. Mode 2 fills it with zero bytes, mode 3 with
  // zeros ending in the length 0x10, and mode 5 sets every byte to 0x10.
  EXPECT_EQ(padding_block(2), expected_block(std::string(16, '\0')));
  EXPECT_EQ(padding_block(3), expected_block(std::string(15, '\0') + "\x10"));
  EXPECT_EQ(padding_block(5), expected_block(std::string(16, '\x10')));
  // Two calls differ only if the filler is drawn anew each time, which separates mode 4 from the
  // fixed schemes.
  EXPECT_NE(padding_block(4), padding_block(4));  // random filler

  // Keys are zero-filled or cut to the key length; IVs to the block length.
  EXPECT_EQ(BlockEncrypt(data, "abc", "AES-CBC"),
            BlockEncrypt(data, std::string("abc") + std::string(13, '\0'), "AES-CBC"));
  // Key bytes past the 16 that AES-CBC uses are ignored.
  EXPECT_EQ(BlockEncrypt(data, key + "tail", "AES-CBC"), BlockEncrypt(data, key, "AES-CBC"));
  // An IV shorter than a block is zero-filled, so "iv" acts as "iv" followed by 14 zero bytes.
  EXPECT_EQ(BlockEncrypt(data, key, "AES-CBC", 5, "iv"),
            BlockEncrypt(data, key, "AES-CBC", 5, std::string("iv") + std::string(14, '\0')));
  EXPECT_EQ(BlockEncrypt(data, key, "AES-CBC", 5, ""),
            BlockEncrypt(data, key, "AES-CBC", 5, std::string(16, '\0')));
}

}  // namespace
}  // namespace bw::net
