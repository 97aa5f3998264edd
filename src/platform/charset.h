// The system's converter between named character sets (GBK, GB2312, UTF-8, …).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bw::platform {

class CharsetConverter {
 public:
  // from/to are charset names as HTTP and the system know them; ok() is false when either is unknown.
  CharsetConverter(const char* from, const char* to);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool ok() const;

  // Converts input from *pos on, appending to *out, until the end (true) or a byte sequence that is not
  // valid in the source charset, cannot be written in the target or is cut short (false, *pos at its first
  // byte). What was converted before the stop stays converted.
  bool Convert(std::string_view input, std::size_t* pos, std::string* out);

  // Ends the output's shift state (for stateful charsets) and forgets any half-read sequence.
  void Finish(std::string* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw::platform
