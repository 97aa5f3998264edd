// Reading a picture's declared size from its header, so a picture from a server is decoded only when its
// size is sane: a small file can declare 30000 × 30000 pixels and exhaust memory when decoded.
#pragma once

#include <optional>
#include <string_view>

namespace bw::store {

struct PictureSize {
  int width = 0;
  int height = 0;
};

// The size a PNG, JPEG, GIF, BMP or ICO header declares; nullopt for any other or a damaged header.
std::optional<PictureSize> DeclaredPictureSize(std::string_view bytes);

// The largest picture the program decodes: 4096 pixels a side (banners and screenshots stay far below).
inline constexpr int kMaxPictureSide = 4096;

// True when the header is readable and declares 1..kMaxPictureSide pixels on each side.
bool PictureSizeSane(std::string_view bytes);

}  // namespace bw::store
