/*
 * Reads the width and height that a picture header declares, without decoding any pixels.
 * DeclaredPictureSize recognizes the format from its leading bytes and reads the size fields with
 * big- or little-endian helpers. For JPEG it walks the segments in Jpeg; for an icon directory it
 * takes the largest entry and recurses into entries encoded as PNG. Size rejects zero or overlarge
 * sides, and PictureSizeSane applies the kMaxPictureSide bound on top.
 */
#include "store/picture_check.h"

#include <algorithm>
#include <cstdint>

namespace bw::store {
namespace {

// Casts to unsigned char so that bytes from 0x80 up do not sign-extend before the shifts.
uint32_t Byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
uint32_t Big16(std::string_view b, size_t i) { return Byte(b, i) << 8 | Byte(b, i + 1); }
uint32_t Big32(std::string_view b, size_t i) { return Big16(b, i) << 16 | Big16(b, i + 2); }
uint32_t Little16(std::string_view b, size_t i) { return Byte(b, i) | Byte(b, i + 1) << 8; }
uint32_t Little32(std::string_view b, size_t i) { return Little16(b, i) | Little16(b, i + 2) << 16; }

std::optional<PictureSize> Size(uint64_t width, uint64_t height) {
  // The 2^30 cap keeps the cast to int from overflowing: a PNG width of 0 or 0xFFFFFFFF gives
  // nullopt.
  if (width == 0 || height == 0 || width > 1u << 30 || height > 1u << 30) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> Jpeg(std::string_view b) {
  // Starts after the two start-of-image bytes that DeclaredPictureSize has already matched.
  size_t i = 2;
  // Keeping i + 9 below the size covers every read in the loop, since a frame header is read up to
  // i + 8.
  while (i + 9 < b.size()) {
    if (Byte(b, i) != 0xFF) return std::nullopt;
    const uint32_t marker = Byte(b, i + 1);
    // A 0xFF followed by another 0xFF is fill; the loop steps one byte and looks again.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers carry no length field, so each is skipped by its two bytes alone.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const uint32_t length = Big16(b, i + 2);
    if (length < 2) return std::nullopt;
    // Start-of-frame markers, all but the DHT, JPG and DAC ones that share the range.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // In a frame header the height comes before the width, two bytes each at offsets 5 and 7
      // from the marker.
      return Size(Big16(b, i + 7), Big16(b, i + 5));
    }
    // The length counts its own two bytes but not the marker, hence 2 + length; because lengths
    // below 2 are refused, i always advances.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> DeclaredPictureSize(std::string_view b) {
  // After the PNG signature, the IHDR chunk type sits at offset 12, with the width and height as
  // big-endian values at 16 and 20.
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR") {
    return Size(Big32(b, 16), Big32(b, 20));
  }
  if (b.size() >= 4 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8 && Byte(b, 2) == 0xFF) return Jpeg(b);
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    return Size(Little16(b, 6), Little16(b, 8));
  }
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    // A BMP height is signed, and a negative value means rows stored top-down, so its magnitude is
    // used: -600 gives 600.
    const auto height = static_cast<int32_t>(Little32(b, 22));
    return Size(Little32(b, 18), height < 0 ? -static_cast<int64_t>(height) : height);
  }
  if (b.size() >= 22 && Little16(b, 0) == 0 && Little16(b, 2) == 1 && Little16(b, 4) > 0) {
    // An icon: the largest of its images. Each may itself be a PNG, whose own header counts.
    const uint32_t count = Little16(b, 4);
    uint64_t width = 0, height = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const size_t entry = 6 + 16 * static_cast<size_t>(k);
      if (entry + 16 > b.size()) return std::nullopt;
      // A stored 0 in an icon entry's width or height byte stands for 256.
      uint64_t w = Byte(b, entry) == 0 ? 256 : Byte(b, entry);
      uint64_t h = Byte(b, entry + 1) == 0 ? 256 : Byte(b, entry + 1);
      const uint32_t offset = Little32(b, entry + 12);
      // substr clamps at the end, so an offset near the end fails the comparison instead of
      // reading out of range.
      if (offset < b.size() && b.substr(offset, 8) == "\x89PNG\r\n\x1a\n") {
        const std::optional<PictureSize> inner = DeclaredPictureSize(b.substr(offset));
        // A damaged inner PNG header makes the whole icon unreadable.
        if (!inner) return std::nullopt;
        w = static_cast<uint64_t>(inner->width);
        h = static_cast<uint64_t>(inner->height);
      }
      width = std::max(width, w);
      height = std::max(height, h);
    }
    return Size(width, height);
  }
  return std::nullopt;
}

bool PictureSizeSane(std::string_view bytes) {
  const std::optional<PictureSize> size = DeclaredPictureSize(bytes);
  return size && size->width <= kMaxPictureSide && size->height <= kMaxPictureSide;
}

}  // namespace bw::store
