/*
 * Decodes outside pictures through QImageReader. The declared size is checked before any pixel is
 * read, and the reader scales while decoding. DecodeAllToFit decodes a batch and decodes each
 * repeated name once. ShowListIcons then sets those images as icons on list rows, asking a
 * PictureBudget per name, so the earliest rows get memory first and an admitted name costs nothing
 * more.
 */
#include "shell/shown_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImageReader>
#include <QListWidget>
#include <QPixmap>
#include <map>

namespace bw::shell {

QImage DecodeToFit(std::string_view bytes, QSize box, int max_side) {
  if (bytes.empty() || box.isEmpty()) return {};
  // No copy is made: the view's bytes must outlive the reader, which happens within this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  // Read from the header only; no pixel is decoded yet.
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.isEmpty() || declared.width() > max_side ||
      declared.height() > max_side)
    return {};
  QSize target = declared;
  if (declared.width() > box.width() || declared.height() > box.height())
    target = declared.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (target != declared) reader.setScaledSize(target);
  QImage image = reader.read();
  // A header that lied about its size is caught here, after the fact.
  if (image.isNull() || image.width() > target.width() || image.height() > target.height()) return {};
  return image;
}

// 48 × 48 takes 9216 bytes; an invalid size counts as 0.
qint64 ShownPictureBytes(QSize size) { return size.isValid() ? qint64{size.width()} * size.height() * 4 : 0; }

bool PictureBudget::Admit(const std::string& key, qint64 bytes) {
  if (kept_.count(key) > 0) return true;
  // Comparing against capacity minus used avoids overflowing used plus bytes; negative sizes are
  // refused. A key already kept is admitted at no cost.
  if (bytes < 0 || bytes > capacity_ - used_) return false;
  kept_.insert(key);
  used_ += bytes;
  return true;
}

void PictureBudget::Clear() {
  kept_.clear();
  used_ = 0;
}

std::vector<QImage> DecodeAllToFit(const std::vector<std::string>& names,
                                   const std::vector<std::string>& bytes, QSize box) {
  std::vector<QImage> images(bytes.size());
  std::map<std::string, QImage> decoded;
  for (size_t i = 0; i < bytes.size() && i < names.size(); ++i) {
    if (names[i].empty() || bytes[i].empty()) continue;
    // The first occurrence decodes; later ones reuse it even if their bytes differ.
    auto [found, added] = decoded.try_emplace(names[i]);
    if (added) found->second = DecodeToFit(bytes[i], box);
    // Rows past the end of names stay null images.
    images[i] = found->second;
  }
  return images;
}

void ShowListIcons(QListWidget* list, int first_row, const std::vector<std::string>& names,
                   const std::vector<QImage>& images, PictureBudget& budget) {
  std::map<std::string, QPixmap> shown;
  for (size_t i = 0; i < images.size() && i < names.size(); ++i) {
    QListWidgetItem* item = list->item(first_row + static_cast<int>(i));
    if (item == nullptr || names[i].empty() || images[i].isNull()) continue;
    // The budget is asked before conversion, so a refused picture never becomes a pixmap.
    if (!budget.Admit(names[i], ShownPictureBytes(images[i].size()))) continue;
    auto [found, added] = shown.try_emplace(names[i]);
    if (added) found->second = QPixmap::fromImage(images[i]);
    item->setIcon(QIcon(found->second));
  }
}

}  // namespace bw::shell
