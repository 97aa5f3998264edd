// What every fuzz target shares: the input as text, cut into the several answers a parser may take, and a
// check that stops the run (a crash to libFuzzer) when a parser breaks its own promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bw::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input cut at its first count - 1 NUL bytes; missing pieces are empty. Tool output holds no NUL, so the
// cut does not hide a case from the parsers.
inline std::vector<std::string_view> Pieces(std::string_view input, size_t count) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < count) {
    const size_t cut = input.find('\0');
    if (cut == std::string_view::npos) break;
    pieces.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  pieces.push_back(input);
  pieces.resize(count);
  return pieces;
}

#define BW_FUZZ_REQUIRE(condition)                                                         \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

}  // namespace bw::fuzz
