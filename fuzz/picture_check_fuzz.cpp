// Pictures from a server: the header reader that decides whether a picture may be decoded at all.
#include "fuzz/fuzz_input.h"
#include "store/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw;
  const std::string_view input = fuzz::AsText(data, size);
  const std::optional<store::PictureSize> declared = store::DeclaredPictureSize(input);
  const bool sane = store::PictureSizeSane(input);
  if (sane) {
    BW_FUZZ_REQUIRE(declared.has_value());
    BW_FUZZ_REQUIRE(declared->width >= 1 && declared->width <= store::kMaxPictureSide);
    BW_FUZZ_REQUIRE(declared->height >= 1 && declared->height <= store::kMaxPictureSide);
  }
  return 0;
}
