// Every text the main window shows reads on its theme: each page and tools tab of both built-in themes is
// drawn offscreen, and each visible label and button is measured on the picture as drawn, its text's
// strongest pixel against the ground around it (4.5:1, large text 3:1).
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <map>
#include <string>

#include "core/settings.h"
#include "fixtures/gui/window_harness.h"
#include "shell/area.h"
#include "shell/readable_colour.h"

namespace {

const bool kNoSessionBus = qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bw-test-bus");

bool Large(const QFont& font) {
  const int px = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 4 / 3);
  return px >= 24 || (font.bold() && px >= 19);
}

// The ground is the colour most of the box has; the text is the pixel that stands out from it most.
double MeasuredContrast(const QImage& picture, const QRect& box) {
  std::map<QRgb, int> counts;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
  QRgb ground = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) std::tie(ground, most) = std::pair(colour, count);
  }
  double best = 1;
  for (const auto& [colour, count] : counts)
    best = std::max(best, bw::shell::ContrastRatio(QColor::fromRgb(colour), QColor::fromRgb(ground)));
  return best;
}

// The box a label's or button's text takes: its contents, where the text has drawn.
QRect TextBox(QWidget* widget, QWidget* window) {
  const QRect inner = widget->contentsRect().adjusted(2, 2, -2, -2);
  return QRect(widget->mapTo(window, inner.topLeft()), inner.size()).intersected(window->rect());
}

}  // namespace

class ThemeContrastTest : public QObject {
  Q_OBJECT

 private slots:
  void everyVisibleTextReads_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("默认经典黑") << "Theme=BLACK";
    QTest::newRow("时尚渐变蓝") << "Theme=BLUE";
  }

  void everyVisibleTextReads() {
    QFETCH(QString, theme);
    bw::testing::WindowHarness h;
    h.allow_unscripted = true;
    h.PresetOption(bw::core::kThemeLine, theme.toStdString());
    h.PresetOption(bw::core::kDisableBlurLine, "DisableBlur=TURE");
    h.Start(false);
    QWidget* window = h.window.get();
    auto* pages = h.Get<QStackedWidget>("主选择夹");
    auto* tabs = h.Get<QStackedWidget>("选择夹_工具");
    QStringList faults;
    auto measure = [&](const QString& where) {
      QApplication::processEvents();
      const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (QWidget* widget : window->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->pixmap().isNull())
          text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
          text = button->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(window) || !widget->isEnabled()) continue;
        if (!widget->visibleRegion().boundingRect().contains(widget->contentsRect().center())) continue;
        const QRect box = TextBox(widget, window);
        if (box.width() < 4 || box.height() < 4) continue;
        const double wanted = Large(widget->font()) ? 3.0 : bw::shell::kReadableContrast;
        const double seen = MeasuredContrast(picture, box);
        if (seen < wanted) {
          faults << QString("%1: %2 \"%3\" %4:1")
                        .arg(where, widget->objectName(), text.left(20))
                        .arg(seen, 0, 'f', 1);
        }
      }
    };
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      if (page == bw::shell::kToolsPage) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
          tabs->setCurrentIndex(tab);
          measure(QString("page %1 tab %2").arg(page).arg(tab));
        }
      } else {
        measure(QString("page %1").arg(page));
      }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
  }
};

QTEST_MAIN(ThemeContrastTest)
#include "theme_contrast_test.moc"
