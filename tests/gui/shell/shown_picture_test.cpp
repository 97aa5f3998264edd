// Pictures from outside decoded at the size they are shown at, and a list's budget for them.
#include "shell/shown_picture.h"

#include <QApplication>
#include <QBuffer>
#include <QListWidget>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "fixtures/gui/png_bytes.h"

namespace {

std::string Encoded(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A PNG whose header declares width × height over the pixels of a 1 × 1 picture.
std::string DeclaringPng(quint32 width, quint32 height) {
  // In a PNG, bytes 16 to 19 and 20 to 23 are the IHDR width and height, stored big-endian, so the
  // most significant byte is written first. The pixels stay those of the 1 × 1 picture.
  std::string png = bw::testing::PngBytes(1, 1);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

}  // namespace

class ShownPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void decodesAtTheShownSizeAndRefusesAbsurdOnes() {
    struct Case {
      const char* name;
      std::string bytes;
      QSize box;
      QSize expected;  // invalid: refused
    };
    // Fitting keeps proportions. 400 × 100 into 48 × 48 scales by 0.12 to 48 × 12. 1000 × 4000
    // into 96 × 96 scales by 0.024 to 24 × 96. 4000 × 2 would round to zero height but is kept one
    // pixel high.
    const std::string big = Encoded(4096, 4096, "PNG");
    // A 4096-pixel side is accepted and 4097 refused. Also refused: a header declaring a huge or
    // zero size, bytes that are no picture, no bytes, and a box with no width.
    const Case cases[] = {
        {"a 4096 × 4096 icon", big, QSize(48, 48), QSize(48, 48)},
        {"proportions kept", Encoded(400, 100, "PNG"), QSize(48, 48), QSize(48, 12)},
        {"a tall JPEG", Encoded(1000, 4000, "JPEG"), QSize(96, 96), QSize(24, 96)},
        {"a BMP", Encoded(200, 200, "BMP"), QSize(50, 80), QSize(50, 50)},
        {"never enlarged", Encoded(20, 10, "PNG"), QSize(48, 48), QSize(20, 10)},
        {"a thin line stays a pixel high", Encoded(4000, 2, "PNG"), QSize(48, 48), QSize(48, 1)},
        {"one pixel past the side", Encoded(4097, 8, "PNG"), QSize(48, 48), QSize()},
        {"a header declaring 30000 × 30000", DeclaringPng(30000, 30000), QSize(48, 48), QSize()},
        {"a header declaring no pixels", DeclaringPng(0, 10), QSize(48, 48), QSize()},
        {"not a picture", "<html>404</html>", QSize(48, 48), QSize()},
        {"nothing", "", QSize(48, 48), QSize()},
        {"an empty box", Encoded(20, 10, "PNG"), QSize(0, 48), QSize()},
    };
    for (const Case& c : cases) {
      const QImage image = bw::shell::DecodeToFit(c.bytes, c.box);
      QVERIFY2(image.isNull() == !c.expected.isValid(), c.name);
      if (c.expected.isValid()) QVERIFY2(image.size() == c.expected, c.name);
    }
    // With 256 as the third argument, a 300 × 300 picture that would otherwise fit is refused, so
    // that argument narrows what is accepted.
    QVERIFY(bw::shell::DecodeToFit(Encoded(300, 300, "PNG"), QSize(48, 48), 256).isNull());
  }

  void aListKeepsItsIconsWithinItsBudget() {
    QListWidget list;
    for (int i = 0; i < 6; ++i) new QListWidgetItem(QString::number(i), &list);
    const QImage icon = bw::shell::DecodeToFit(Encoded(64, 64, "PNG"), QSize(32, 32));
    // A shown picture is counted at 4 bytes a pixel, so 32 × 32 makes 4096 bytes.
    const qint64 one = bw::shell::ShownPictureBytes(icon.size());
    QCOMPARE(one, qint64{32 * 32 * 4});
    // Room for two pictures: the first two names get theirs, and a name seen before costs nothing.
    bw::shell::PictureBudget budget(2 * one + one / 2);
    const std::vector<std::string> names = {"a", "b", "a", "c", "", "b"};
    const std::vector<QImage> images = {icon, icon, icon, icon, icon, QImage()};
    // Traced with one at 4096 and a budget of 10240: a takes 4096 and b brings the total to 8192.
    // The second a reuses its picture at no cost. c would reach 12288 and is refused. The empty
    // name gets no icon, and the last b has a null image.
    bw::shell::ShowListIcons(&list, 0, names, images, budget);
    const bool expected[] = {true, true, true, false, false, false};
    for (int row = 0; row < 6; ++row) QCOMPARE(!list.item(row)->icon().isNull(), expected[row]);
    QCOMPARE(budget.used(), 2 * one);
    // Equal cache keys show that rows with the same name share one pixmap.
    QCOMPARE(list.item(0)->icon().pixmap(32, 32).cacheKey(), list.item(2)->icon().pixmap(32, 32).cacheKey());
    budget.Clear();
    QCOMPARE(budget.used(), qint64{0});
    // After Clear the whole budget is free again, so c now fits.
    QVERIFY(budget.Admit("c", one));
  }

  void equalNamesAreDecodedOnce() {
    const std::string png = Encoded(64, 64, "PNG");
    const std::vector<QImage> images =
        bw::shell::DecodeAllToFit({"a", "a", "", "b"}, {png, png, png, "junk"}, QSize(16, 16));
    QCOMPARE(images.size(), size_t{4});
    QCOMPARE(images[0].size(), QSize(16, 16));
    // The second a reuses the first one's image instead of decoding its bytes again.
    QCOMPARE(images[0].cacheKey(), images[1].cacheKey());
    // An empty name gets a null image even with valid PNG bytes, and junk bytes give a null image
    // too.
    QVERIFY(images[2].isNull());
    QVERIFY(images[3].isNull());
  }
};

QTEST_MAIN(ShownPictureTest)
#include "shown_picture_test.moc"
