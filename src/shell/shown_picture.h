// Pictures from outside (store servers, packages) decoded at the size they are shown at, and the memory a
// list may keep for them.
#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;

namespace bw::shell {

// The largest picture decoded at all: 4096 pixels a side.
inline constexpr int kMaxShownPictureSide = 4096;

// The picture in bytes decoded to fit within box (device pixels), its proportions kept, never enlarged. The
// header is read first: a picture that declares no size, or more than max_side pixels on a side, is refused
// before a pixel is decoded. Safe on any thread. A null image when refused or broken.
QImage DecodeToFit(std::string_view bytes, QSize box, int max_side = kMaxShownPictureSide);

// The bytes a picture of this size takes once shown (32 bits a pixel).
qint64 ShownPictureBytes(QSize size);

// What one list may keep of decoded pictures: each named picture is counted once, and a picture that no
// longer fits in what is left is not kept (the earlier ones, the list's first rows, keep theirs).
class PictureBudget {
 public:
  explicit PictureBudget(qint64 capacity_bytes) : capacity_(capacity_bytes) {}

  // True when the picture named key may be shown: it is counted already, or its bytes fit (then counted).
  bool Admit(const std::string& key, qint64 bytes);
  // Forgets every picture (the list was emptied).
  void Clear();
  qint64 used() const { return used_; }
  qint64 capacity() const { return capacity_; }

 private:
  qint64 capacity_;
  qint64 used_ = 0;
  std::set<std::string> kept_;
};

// Decodes each picture to fit within box (as DecodeToFit), a name that comes twice once: equal names share
// one image. names[i] names bytes[i]; an empty name or empty bytes give a null image. Safe on any thread.
std::vector<QImage> DecodeAllToFit(const std::vector<std::string>& names,
                                   const std::vector<std::string>& bytes, QSize box);

// Gives the list's rows from first_row on the pictures as icons (names[i] names images[i]; equal names share
// one pixmap). A picture the budget does not admit is left off, as is a null or unnamed one. UI thread only.
void ShowListIcons(QListWidget* list, int first_row, const std::vector<std::string>& names,
                   const std::vector<QImage>& images, PictureBudget& budget);

// The budget of one list of store or extension pictures: 999 icons of 48 × 48 fit at a scale of 1.5.
inline constexpr qint64 kListPictureBudget = qint64{24} << 20;

}  // namespace bw::shell
