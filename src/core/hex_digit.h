// The value of one hexadecimal digit, for readers of escaped text.
#pragma once

namespace bw::core {

// 0–15, or -1 when c is not a hexadecimal digit.
constexpr int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  return -1;
}

}  // namespace bw::core
