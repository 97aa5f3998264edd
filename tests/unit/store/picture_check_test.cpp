/*
 * Builds minimal picture headers byte by byte and checks two things: that DeclaredPictureSize
 * reads the width and height they declare, and that PictureSizeSane refuses sizes out of range as
 * well as data that is damaged, cut off or not a picture.
 */
#include "store/picture_check.h"

#include <gtest/gtest.h>

#include <string>

namespace bw::store {
namespace {

// Writes v high byte first, as the PNG header fields need.
std::string Big32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string PngHeader(uint32_t width, uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Big32(13) + "IHDR" + Big32(width) + Big32(height) +
         std::string("\x08\x06\0\0\0", 5) + Big32(0);
}

// Height is written before width, each with its high byte first.
std::string JpegHeader(uint16_t width, uint16_t height) {
  std::string b = "\xFF\xD8";
  b += std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
  b += std::string("\xFF\xC0\x00\x11\x08", 5);
  b += static_cast<char>(height >> 8);
  b += static_cast<char>(height);
  b += static_cast<char>(width >> 8);
  b += static_cast<char>(width);
  b += std::string(12, '\0');
  return b;
}

// Width and height are written low byte first.
std::string GifHeader(uint16_t width, uint16_t height) {
  return std::string("GIF89a") + static_cast<char>(width) + static_cast<char>(width >> 8) +
         static_cast<char>(height) + static_cast<char>(height >> 8) + std::string(4, '\0');
}

// An icon file whose single entry holds the PNG header appended after the directory.
std::string IcoWithPng(uint32_t width, uint32_t height) {
  std::string b("\0\0\x01\0\x01\0", 6);
  b += std::string("\0\0\0\0\x01\0\x20\0", 8) + std::string("\0\x01\0\0", 4) + std::string("\x16\0\0\0", 4);
  return b + PngHeader(width, height);
}

TEST(PictureCheck, ReadsTheDeclaredSize) {
  struct Case {
    const char* what;
    std::string bytes;
    int width, height;
  };
  const Case cases[] = {
      {"png", PngHeader(1080, 2400), 1080, 2400},
      {"jpeg", JpegHeader(640, 480), 640, 480},
      {"gif", GifHeader(32, 16), 32, 16},
      {"ico with png", IcoWithPng(48, 48), 48, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = DeclaredPictureSize(c.bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
  }
}

TEST(PictureCheck, RefusesHugeUnknownAndDamagedPictures) {
  EXPECT_TRUE(PictureSizeSane(PngHeader(775, 145)));
  EXPECT_TRUE(PictureSizeSane(PngHeader(4096, 4096)));
  // 4096 by 4096 passes; 30000 square, a 1 by 5000 strip and a zero width are refused.
  EXPECT_FALSE(PictureSizeSane(PngHeader(30000, 30000)));
  EXPECT_FALSE(PictureSizeSane(PngHeader(1, 5000)));
  EXPECT_FALSE(PictureSizeSane(PngHeader(0, 10)));
  EXPECT_FALSE(PictureSizeSane(JpegHeader(30000, 30000)));
  EXPECT_FALSE(PictureSizeSane(IcoWithPng(30000, 30000)));
  // The first 20 bytes end just after the width field, so the height is missing.
  EXPECT_FALSE(PictureSizeSane(PngHeader(100, 100).substr(0, 20)));
  EXPECT_FALSE(PictureSizeSane("<html>not found</html>"));
  EXPECT_FALSE(PictureSizeSane(""));
  EXPECT_FALSE(PictureSizeSane(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + std::string(20, '\xFF')));
}

}  // namespace
}  // namespace bw::store
