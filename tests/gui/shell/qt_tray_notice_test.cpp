// Tray notices on the offscreen platform, which has no tray: the in-window form stands in, one at a time,
// with its texts cut to the notice limits; and the icon chosen from the caller's .ico bytes.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <string>
#include <thread>

#include "core/user_interaction.h"
#include "shell/qt_user_interaction.h"

using bw::core::NoticeKind;
using bw::core::TrayNoticeRequest;
using bw::shell::QtUserInteraction;

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Encodes a square size × size picture of one colour in the given Qt image format. If no writer
// handles the format, save fails and the result stays empty.
QByteArray ImageBytes(const QColor& colour, int size, const char* format) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The image bytes of the only entry of a one-image .ico file.
QByteArray OnlyEntry(const QByteArray& ico) {
  // Reads a little-endian 32-bit value starting at byte at. Each byte goes through quint8 first so
  // a char with its high bit set is not sign-extended into the upper bits.
  auto le32 = [&](int at) {
    return static_cast<quint32>(static_cast<quint8>(ico[at])) |
           static_cast<quint32>(static_cast<quint8>(ico[at + 1])) << 8 |
           static_cast<quint32>(static_cast<quint8>(ico[at + 2])) << 16 |
           static_cast<quint32>(static_cast<quint8>(ico[at + 3])) << 24;
  };
  // An .ico starts with a 6-byte header followed by 16-byte directory entries. In the first entry
  // the image size sits 8 bytes in and the image's file offset 12 bytes in, so this cuts out
  // exactly that image.
  return ico.mid(le32(6 + 12), le32(6 + 8));
}

// An .ico file of (width, image bytes) entries.
std::string MakeIco(const QList<QPair<int, QByteArray>>& images) {
  QByteArray ico;
  // Appends value as width little-endian bytes, lowest first, so 1 written as two bytes gives 01
  // 00.
  auto le = [&](quint32 value, int width) {
    for (int i = 0; i < width; ++i) ico.append(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // The header is a reserved zero, type 1 for an icon, then the entry count.
  le(0, 2);
  le(1, 2);
  le(images.size(), 2);
  // The pictures follow the header and the directory, so the first starts at 6 + 16 × count. With
  // two entries that is 38, and the second starts at 38 plus the first one's size.
  quint32 offset = 6 + 16 * images.size();
  for (const auto& [width, bytes] : images) {
    // Width and height bytes come first, then a zero colour count and a zero reserved byte, then
    // planes 1 and 32 bits per pixel.
    ico.append(static_cast<char>(width));
    ico.append(static_cast<char>(width));
    ico.append('\0');
    ico.append('\0');
    le(1, 2);
    le(32, 2);
    le(bytes.size(), 4);
    le(offset, 4);
    offset += bytes.size();
  }
  // Picture data is written in entry order, so the running offsets in the directory match.
  for (const auto& image : images) ico.append(image.second);
  return ico.toStdString();
}

}  // namespace

class QtTrayNoticeTest : public QObject {
  Q_OBJECT

 private slots:
  void noticeIconIsTheSixteenPixelEntryElseTheFirst() {
    // This is the image data Qt's ICO writer stores for a 32-pixel picture, taken out of its
    // container so it can go into a file built here.
    const QByteArray red32_bitmap = OnlyEntry(ImageBytes(Qt::red, 32, "ICO"));
    const QByteArray blue16_png = ImageBytes(Qt::blue, 16, "PNG");
    // An empty result means no ICO writer was available, and the checks below would then test
    // nothing useful.
    QVERIFY(!red32_bitmap.isEmpty());

    // The 16-pixel entry is listed second, so picking it shows the choice goes by size, not by
    // position.
    const QPixmap sixteen = bw::shell::NoticePixmapFromIco(MakeIco({{32, red32_bitmap}, {16, blue16_png}}));
    QCOMPARE(sixteen.size(), QSize(16, 16));
    QCOMPARE(sixteen.toImage().pixelColor(8, 8), QColor(Qt::blue));

    // With no 16-pixel entry the first one is used at its own 32 × 32 size, not scaled down.
    const std::string only32 = MakeIco({{32, red32_bitmap}});
    const QPixmap first = bw::shell::NoticePixmapFromIco(only32);
    QCOMPARE(first.size(), QSize(32, 32));
    QCOMPARE(first.toImage().pixelColor(8, 8), QColor(Qt::red));

    // Half the file keeps the directory but cuts the image it points to. A cut file or empty input
    // gives a null pixmap, not a partial picture.
    QVERIFY(bw::shell::NoticePixmapFromIco(only32.substr(0, only32.size() / 2)).isNull());
    QVERIFY(bw::shell::NoticePixmapFromIco("").isNull());
  }

  void noticesReplaceEachOtherOnTheWindow() {
    // Where the platform has a tray no in-window widget is made, so these checks would have
    // nothing to look at.
    if (QSystemTrayIcon::isSystemTrayAvailable())
      QSKIP("this platform has a tray; the in-window form is unused");
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    QtUserInteraction ui(&owner);

    TrayNoticeRequest first;
    first.title = "提示";
    first.text = "正在初始化ADB服务";
    first.kind = NoticeKind::kInformation;
    first.timeout_seconds = 10;
    ui.ShowTrayNotice(first);
    QVERIFY(ui.InWindowNotice() != nullptr);
    QVERIFY(ui.InWindowNotice()->isVisible());

    TrayNoticeRequest second;
    second.title = Repeat("截图成功", 10);                 // 120 bytes
    second.text = Repeat("截图已保存至程序目录下！", 10);  // 360 bytes
    second.kind = NoticeKind::kError;
    second.icon_bytes = MakeIco({{16, ImageBytes(Qt::blue, 16, "PNG")}});
    ui.ShowTrayNotice(second);

    // Exactly one direct child carries the notice name, so the second request replaced the first
    // instead of stacking beside it.
    const QList<QWidget*> notices =
        owner.findChildren<QWidget*>(bw::shell::kInWindowNoticeName, Qt::FindDirectChildrenOnly);
    QCOMPARE(notices.size(), 1);
    QWidget* notice = notices.front();
    QCOMPARE(notice, ui.InWindowNotice());
    QVERIFY(notice->isVisible());
    QVERIFY(owner.rect().contains(notice->geometry()));
    QCOMPARE(notice->property("noticeKind").toInt(), 3);
    const QString title = notice->findChild<QLabel*>("bwNoticeTitle")->text();
    const QString text = notice->findChild<QLabel*>("bwNoticeText")->text();
    // The limits count UTF-8 bytes, and each Chinese character here is 3 bytes. So 63 bytes keep
    // 21 characters of the 120-byte title, 255 bytes keep 85 characters of the 360-byte text, and
    // neither cut splits a character.
    QCOMPARE(title.toStdString(), second.title.substr(0, 63));
    QCOMPARE(text.toStdString(), second.text.substr(0, 255));
    QLabel* icon = notice->findChild<QLabel*>("bwNoticeIcon");
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->pixmap().size(), QSize(16, 16));

    ui.RemoveTrayNotice();
    QVERIFY(ui.InWindowNotice() == nullptr);
    // This search is recursive, so no notice is left anywhere under the owner.
    QVERIFY(owner.findChildren<QWidget*>(bw::shell::kInWindowNoticeName).isEmpty());
  }

  void noticeFadesAfterItsTimeoutButStaysUntilRemoved() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
      QSKIP("this platform has a tray; the in-window form is unused");
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QtUserInteraction ui(&owner);
    TrayNoticeRequest request;
    request.timeout_seconds = 1;
    ui.ShowTrayNotice(request);
    // QPointer goes null when the widget is destroyed, which tells hiding apart from deletion
    // below.
    QPointer<QWidget> notice = ui.InWindowNotice();
    QVERIFY(notice != nullptr && notice->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 5000);
    // The notice is hidden but not destroyed: the widget and its texts outlive the timeout.
    QVERIFY(notice != nullptr);
    // The request set no title, so this is TrayNoticeRequest's default title.
    QCOMPARE(notice->findChild<QLabel*>("bwNoticeTitle")->text(), QString("这里是标题"));
    ui.RemoveTrayNotice();
    // The pointer is null with no events processed since the call, so removal destroys the widget
    // at once.
    QVERIFY(notice == nullptr);
  }

  void aClickOnTheNoticeReachesTheControlBeneathAndPutsItAway() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
      QSKIP("this platform has a tray; the in-window form is unused");
    QWidget owner;
    owner.resize(400, 300);
    // Where the notice appears: the window's lower right corner.
    auto* beneath = new QPushButton("批量提取已选", &owner);
    beneath->setGeometry(200, 200, 190, 90);
    int clicks = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicks; });
    owner.show();
    QtUserInteraction ui(&owner);
    TrayNoticeRequest request;
    request.text = "已复制到剪贴板！";
    request.timeout_seconds = 10;
    ui.ShowTrayNotice(request);
    QWidget* notice = ui.InWindowNotice();
    QVERIFY(notice != nullptr && notice->isVisible());
    const QPoint spot = notice->geometry().center();
    QVERIFY(beneath->geometry().contains(spot));

    // childAt passes over widgets that are transparent for mouse events, so getting the button
    // back shows the notice does not take clicks at its own spot.
    QCOMPARE(owner.childAt(spot), beneath);
    QTest::mouseClick(beneath, Qt::LeftButton, {}, beneath->mapFrom(&owner, spot));
    QCOMPARE(clicks, 1);
    // A click on another widget of the window hides the notice.
    QVERIFY(!notice->isVisible());
    QCOMPARE(ui.InWindowNotice(), notice);  // put away, still removed only by its owner
  }

  void noticeWithoutOwnerIsASmallFramelessWindow() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
      QSKIP("this platform has a tray; the in-window form is unused");
    QtUserInteraction ui;
    ui.ShowTrayNotice(TrayNoticeRequest{});
    QWidget* notice = ui.InWindowNotice();
    QVERIFY(notice != nullptr);
    // Without an owner there is no window to draw in, so the notice becomes a top-level window of
    // its own.
    QVERIFY(notice->isWindow());
    QVERIFY(notice->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(notice->isVisible());
    ui.RemoveTrayNotice();
    QVERIFY(ui.InWindowNotice() == nullptr);
  }

  void noticesFromWorkerThreadsArriveOnTheUiThread() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
      QSKIP("this platform has a tray; the in-window form is unused");
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QtUserInteraction ui(&owner);
    std::thread worker([&] {
      TrayNoticeRequest request;
      request.title = "提示";
      request.text = "已复制到剪贴板！";
      ui.ShowTrayNotice(request);
      request.text = "第二条";
      ui.ShowTrayNotice(request);
    });
    // The main thread blocks in join while the worker calls ShowTrayNotice, so those calls cannot
    // wait for the UI thread. They return at once, and the work is left to the event loop.
    worker.join();
    // QTRY_VERIFY spins the event loop, where the queued notices get built. The second text shows
    // they ran in order and the second replaced the first.
    QTRY_VERIFY(ui.InWindowNotice() != nullptr &&
                ui.InWindowNotice()->findChild<QLabel*>("bwNoticeText")->text() == "第二条");
    QCOMPARE(owner.findChildren<QWidget*>(bw::shell::kInWindowNoticeName).size(), 1);
    QCOMPARE(ui.InWindowNotice()->thread(), qApp->thread());
  }
};

QTEST_MAIN(QtTrayNoticeTest)
#include "qt_tray_notice_test.moc"
