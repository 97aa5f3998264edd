// Text from outside in any encoding: UTF-8 checks, UTF-16 and CESU-8, Base64, GBK and the other charsets
// through the system's converter, and web pages decoded by the charset they declare.
#include <string>

#include "core/encoding.h"
#include "fuzz/fuzz_input.h"
#include "net/http_headers.h"
#include "net/utf16.h"
#include "platform/charset.h"

namespace {

using namespace bw;

// Converts the whole input, skipping one byte at each stop, as a reader that replaces bad bytes does. The
// converter is opened once (opening one costs more than a run) and Finish returns it to its first state.
void ConvertAll(std::string_view input, platform::CharsetConverter& converter) {
  if (!converter.ok()) return;
  std::string out;
  size_t pos = 0;
  while (!converter.Convert(input, &pos, &out)) {
    BW_FUZZ_REQUIRE(pos < input.size());
    ++pos;
  }
  BW_FUZZ_REQUIRE(pos == input.size());
  converter.Finish(&out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  const bool valid = core::IsValidUtf8(input);

  const std::string text = core::Utf8ToText(input);
  BW_FUZZ_REQUIRE(core::IsValidUtf8(text));
  if (valid) BW_FUZZ_REQUIRE(text == input);

  const std::u16string units = net::Utf8ToUtf16(input);
  BW_FUZZ_REQUIRE(core::IsValidUtf8(net::Utf16ToUtf8(units)));
  if (valid) BW_FUZZ_REQUIRE(net::Utf16ToUtf8(units) == input);
  // The input read as UTF-16 units of its own: lone and reversed surrogates included.
  std::u16string raw_units(size / 2, u'\0');
  for (size_t i = 0; i < raw_units.size(); ++i) {
    raw_units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  BW_FUZZ_REQUIRE(core::IsValidUtf8(net::Utf16ToUtf8(raw_units)));

  const std::string cesu = net::CesuToUtf8(input);
  BW_FUZZ_REQUIRE(core::IsValidUtf8(cesu));
  if (valid) BW_FUZZ_REQUIRE(cesu == input);

  BW_FUZZ_REQUIRE(core::IsValidUtf8(core::Utf16ToText(input)));
  if (valid && input.find('\0') == std::string_view::npos) {
    BW_FUZZ_REQUIRE(core::Utf16ToText(core::TextToUtf16(input)) == input);
  }

  BW_FUZZ_REQUIRE(core::Base64Decode(core::Base64Encode(input)) == input);
  core::Base64Decode(input);

  BW_FUZZ_REQUIRE(core::IsValidUtf8(core::GbkToUtf8(input)));
  core::Utf8ToGbk(input);
  static platform::CharsetConverter gb18030("GB18030", "UTF-8");
  static platform::CharsetConverter big5("BIG5", "UTF-8");
  static platform::CharsetConverter iso2022jp("ISO-2022-JP", "UTF-8");
  static platform::CharsetConverter utf16le("UTF-16LE", "UTF-8");
  for (platform::CharsetConverter* converter : {&gb18030, &big5, &iso2022jp, &utf16le}) {
    ConvertAll(input, *converter);
  }

  // The charset name comes from the page itself.
  const std::vector<std::string_view> two = fuzz::Pieces(input, 2);
  net::DecodeWithCharset(two[1], two[0]);
  net::DeclaredCharset(input);
  net::BodyText(input);
  return 0;
}
