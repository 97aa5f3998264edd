/*
 * Wraps an iconv descriptor so CharsetConverter can convert text in pieces: Convert consumes input
 * from *pos, appends the output and advances *pos, and Finish flushes any shift state at the end.
 * When iconv_open fails, each call does nothing and Convert returns false.
 */
#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/charset.h"

namespace bw::platform {

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
}  // namespace

struct CharsetConverter::Impl {
  iconv_t cd = kNoConverter;
};

CharsetConverter::CharsetConverter(const char* from, const char* to) : impl_(std::make_unique<Impl>()) {
  impl_->cd = iconv_open(to, from);
}

CharsetConverter::~CharsetConverter() {
  if (impl_->cd != kNoConverter) iconv_close(impl_->cd);
}

bool CharsetConverter::ok() const { return impl_->cd != kNoConverter; }

bool CharsetConverter::Convert(std::string_view input, std::size_t* pos, std::string* out) {
  if (!ok()) return false;
  std::array<char, 4096> buffer;
  char* in_ptr = const_cast<char*>(input.data() + *pos);
  size_t in_left = input.size() - *pos;
  bool converted = true;
  while (in_left > 0) {
    char* out_ptr = buffer.data();
    size_t out_left = buffer.size();
    const size_t rc = iconv(impl_->cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out->append(buffer.data(), out_ptr);
    // A full buffer (E2BIG) just loops again; on any other error, *pos is left at the first byte
    // that was not converted.
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    converted = false;  // EILSEQ, or EINVAL for a sequence cut short
    break;
  }
  *pos = static_cast<std::size_t>(in_ptr - input.data());
  return converted;
}

void CharsetConverter::Finish(std::string* out) {
  if (!ok()) return;
  std::array<char, 64> buffer;
  char* out_ptr = buffer.data();
  size_t out_left = buffer.size();
  // Null input asks iconv to write the sequence that returns to the initial shift state.
  iconv(impl_->cd, nullptr, nullptr, &out_ptr, &out_left);
  out->append(buffer.data(), out_ptr);
}

}  // namespace bw::platform
