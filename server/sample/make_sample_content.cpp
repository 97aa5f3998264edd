// Makes the reference server's sample content folder: copies the text files of content/ and draws or builds
// everything they name: app icons, screenshots and banners (PNG), the APKs (aapt), the extensions' icons
// (.ico) and their .7z packages. Run by the build:
//   bw_make_sample_content <server/sample folder> <output folder> <7z program>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "sample/apk_builder.h"

namespace {

namespace fs = std::filesystem;

// Every failure throws; main catches the exception, prints its message and exits with status 1.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Converts between UTF-8 std::string and QString, so the Chinese names survive in both directions.
QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// A path the catalogue names, kept inside the output folder.
fs::path Inside(const fs::path& root, const QString& relative) {
  // Normalising folds "a/../b" into "b" before the check, so only paths that still climb out are
  // refused, for example "store/../../x", which becomes "../x"; absolute and empty paths are
  // refused too.
  const fs::path path = fs::path(S(relative)).lexically_normal();
  if (relative.isEmpty() || path.is_absolute() || path.empty() || *path.begin() == "..") {
    Fail("the sample catalogue names a path outside the content folder: " + S(relative));
  }
  return root / path;
}

QJsonObject ReadJson(const fs::path& path, const QByteArray& base = {}) {
  QFile file(Q(path.string()));
  if (!file.open(QIODevice::ReadOnly)) Fail("cannot read " + path.string());
  QByteArray bytes = file.readAll();
  // Every {{base}} in the raw bytes is replaced before parsing, so the marker can appear inside
  // any JSON string.
  if (!base.isEmpty()) bytes.replace("{{base}}", base);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // A document that parses but whose top level is not an object fails here too.
  if (!document.isObject()) Fail(path.string() + ": " + S(error.errorString()));
  return document.object();
}

void Save(const QImage& image, const fs::path& path, const char* format) {
  // The image's folder is created first, because catalogue paths can name subfolders that do not
  // exist yet.
  fs::create_directories(path.parent_path());
  QImageWriter writer(Q(path.string()), format);
  if (!writer.write(image)) Fail("cannot write " + path.string() + ": " + S(writer.errorString()));
}

QFont Font(int pixels, bool bold) {
  QFont font;
  // The families are preferred in this order: the CJK fonts first for the Chinese names, DejaVu
  // Sans last.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Droid Sans Fallback"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

const QColor kPalette[] = {QColor("#2f80ed"), QColor("#27ae60"), QColor("#eb5757"), QColor("#9b51e0"),
                           QColor("#f2994a"), QColor("#00a3a3"), QColor("#e2498a"), QColor("#56627a")};

QColor ColourFor(int index) {
  // The index wraps around the eight colours; index 10, for example, gives the third colour.
  return kPalette[static_cast<size_t>(index) % (sizeof kPalette / sizeof kPalette[0])];
}

// A rounded square in the app's colour with the first character of its name.
QImage Icon(int size, const QColor& colour, const QString& name) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  QLinearGradient gradient(0, 0, 0, size);
  gradient.setColorAt(0, colour.lighter(125));
  gradient.setColorAt(1, colour.darker(115));
  // For size 144 the margin is 9, the square is 126 wide and the corner radius is about 31.7.
  const qreal margin = size / 16.0;
  const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
  QPainterPath outline;
  outline.addRoundedRect(square, size * 0.22, size * 0.22);
  painter.fillPath(outline, gradient);
  painter.setClipPath(outline);  // the highlight stays inside the square
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 40));
  painter.drawEllipse(QPointF(size * 0.78, size * 0.22), size * 0.28, size * 0.28);
  // Clipping is turned off again before the letter is drawn.
  painter.setClipping(false);
  painter.setPen(Qt::white);
  painter.setFont(Font(static_cast<int>(size * 0.5), true));
  // An empty name leaves the square without a letter.
  painter.drawText(square, Qt::AlignCenter, name.left(1));
  return image;
}

void DrawStatusBar(QPainter& painter, int width) {
  // A 28-pixel dark bar: the clock on the left, and a battery outline, its fill and its tip at the
  // right edge.
  painter.fillRect(QRect(0, 0, width, 28), QColor("#1d2330"));
  painter.setPen(Qt::white);
  painter.setFont(Font(14, false));
  painter.drawText(QRect(14, 0, 80, 28), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("12:00"));
  painter.setPen(QPen(Qt::white, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(width - 40, 9, 22, 11));
  painter.fillRect(QRectF(width - 38, 11, 15, 7), Qt::white);
  painter.fillRect(QRectF(width - 17, 12, 2, 5), Qt::white);
}

// A phone screen: status bar, the app's title bar and a body; variant 0 is a list, variant 1 a dashboard.
QImage Screenshot(const QColor& colour, const QString& name, int variant) {
  // The status bar takes rows 0 to 27 and the title bar rows 28 to 83; both variants start their
  // body at y = 100.
  const int width = 356;
  const int height = 624;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor("#f4f6fa"));
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  DrawStatusBar(painter, width);
  painter.fillRect(QRect(0, 28, width, 56), colour);
  painter.setPen(Qt::white);
  painter.setFont(Font(20, true));
  painter.drawText(QRect(18, 28, width - 36, 56), Qt::AlignVCenter | Qt::AlignLeft, name);

  painter.setPen(Qt::NoPen);
  if (variant == 0) {
    for (int row = 0; row < 6; ++row) {
      // Cards are 68 high and 80 apart, so row 5 spans y 500 to 568 and leaves the bottom right
      // free for the round add button.
      const QRectF card(14, 100 + row * 80, width - 28, 68);
      painter.setBrush(Qt::white);
      painter.drawRoundedRect(card, 10, 10);
      painter.setBrush(ColourFor(row + 1).lighter(150));
      painter.drawEllipse(QPointF(card.left() + 34, card.center().y()), 20, 20);
      painter.setBrush(QColor("#c9ced8"));
      // Row by row the two grey text lines get shorter, by 9 and by 13 pixels.
      painter.drawRoundedRect(QRectF(card.left() + 66, card.top() + 18, 150 - row * 9, 10), 5, 5);
      painter.setBrush(QColor("#e3e6ec"));
      painter.drawRoundedRect(QRectF(card.left() + 66, card.top() + 40, 210 - row * 13, 8), 4, 4);
    }
    painter.setBrush(colour.darker(110));
    painter.drawEllipse(QPointF(width - 46, height - 50), 26, 26);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(width - 56, height - 50), QPointF(width - 36, height - 50));
    painter.drawLine(QPointF(width - 46, height - 60), QPointF(width - 46, height - 40));
  } else {
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(14, 100, width - 28, 230), 12, 12);
    const int bars[] = {60, 110, 80, 150, 125, 170, 95};
    for (int i = 0; i < 7; ++i) {
      // The sixth bar is drawn in the full colour and the others lighter.
      painter.setBrush(i == 5 ? colour : colour.lighter(160));
      // The bars stand on y = 310, 42 pixels apart from x = 38; the tallest (170) reaches y = 140,
      // inside the white card that spans 100 to 330.
      painter.drawRoundedRect(QRectF(38 + i * 42, 310 - bars[i], 24, bars[i]), 6, 6);
    }
    for (int tile = 0; tile < 4; ++tile) {
      // Two tiles per row, each (356 − 38) / 2 = 159 wide; the second column starts at x = 183 and
      // ends at 342, 14 from the edge, and the rows are 96 apart from y = 346.
      const QRectF box(14 + (tile % 2) * ((width - 38) / 2.0 + 10), 346 + (tile / 2) * 96, (width - 38) / 2.0,
                       84);
      painter.setBrush(Qt::white);
      painter.drawRoundedRect(box, 12, 12);
      painter.setBrush(ColourFor(tile + 2).lighter(140));
      painter.drawRoundedRect(QRectF(box.left() + 14, box.top() + 16, 28, 28), 8, 8);
      painter.setBrush(QColor("#c9ced8"));
      painter.drawRoundedRect(QRectF(box.left() + 14, box.top() + 56, box.width() - 50, 9), 4, 4);
    }
    painter.fillRect(QRect(0, height - 58, width, 58), Qt::white);
    for (int tab = 0; tab < 4; ++tab) {
      painter.setBrush(tab == 0 ? colour : QColor("#c9ced8"));
      // The tab dots sit at the centres of four equal quarters: x = 44.5, 133.5, 222.5 and 311.5.
      painter.drawEllipse(QPointF(width / 8.0 * (2 * tab + 1), height - 29), 11, 11);
    }
  }
  return image;
}

// A wide banner: a gradient in two colours, soft circles, a title and a line under it.
QImage Banner(int width, int height, const QColor& colour, const QString& title, const QString& subtitle) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, colour.darker(120));
  gradient.setColorAt(1, colour.lighter(130));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 36));
  // Both circles reach past the image's edges, so only arcs of them show.
  painter.drawEllipse(QPointF(width * 0.86, height * 0.2), height * 0.75, height * 0.75);
  painter.drawEllipse(QPointF(width * 0.7, height * 1.05), height * 0.45, height * 0.45);
  painter.setPen(Qt::white);
  // Sizes scale with the height: at 180 the title font is 54 pixels in a box from x 45, y 22, 90
  // high, and the subtitle font is 25 pixels starting at y 116.
  painter.setFont(Font(height * 30 / 100, true));
  painter.drawText(QRect(height / 4, height / 8, width - height / 2, height / 2),
                   Qt::AlignLeft | Qt::AlignBottom, title);
  painter.setPen(QColor(255, 255, 255, 220));
  painter.setFont(Font(height * 14 / 100, false));
  painter.drawText(QRect(height / 4, height * 5 / 8 + 4, width - height / 2, height / 4),
                   Qt::AlignLeft | Qt::AlignTop, subtitle);
  return image;
}

struct BannerText {
  std::string title;
  std::string subtitle;
};

// Banner titles by picture file name; another name shows the file name.
const std::map<std::string, BannerText> kBannerTexts = {
    {"welcome", {"欢迎来到澄岚商店", "本地示例内容，由 bridgewick-server 提供"}},
    {"tools", {"效率与工具", "澄岚笔记 · 小算盘 · 星途地铁"}},
    {"games", {"休闲时光", "方块消消 · 拾音 · 墨读"}},
};
const std::map<std::string, BannerText> kNoticeTexts = {
    {"welcome", {"Bridgewick 示例扩展商店", "两个扩展：设备清单 · 电池报告"}},
    {"extensions", {"扩展就是一个带 run.sh 的文件夹", "打包为 7z：Data/Addon/Installed/<文件夹>/run.sh"}},
    {"more", {"更多扩展，敬请期待", "Notice.json 的最后一项不显示"}},
};

// Looks the text up by the file's name without its extension, so img/welcome.png finds "welcome";
// otherwise the stem becomes the title and the subtitle is empty.
BannerText TextFor(const std::map<std::string, BannerText>& texts, const fs::path& file) {
  const auto it = texts.find(file.stem().string());
  return it != texts.end() ? it->second : BannerText{file.stem().string(), ""};
}

void MakeStore(const fs::path& out) {
  // Reads the copy in the output folder, which main has already filled from content/.
  const QJsonObject catalogue = ReadJson(out / "store/catalogue.json");
  for (const QJsonValue& value : catalogue.value("apps").toArray()) {
    const QJsonObject app = value.toObject();
    const int appid = app.value("appid").toInt();
    const QString name = app.value("name").toString();
    // The colour depends on appid, not on the app's position in the catalogue; appid 1 takes the
    // first palette colour.
    const QColor colour = ColourFor(appid - 1);
    Save(Icon(144, colour, name), Inside(out, app.value("icon").toString()), "png");
    int variant = 0;
    for (const QJsonValue& picture : app.value("pictures").toArray()) {
      // Screenshots alternate between list and dashboard in catalogue order.
      Save(Screenshot(colour, name, variant++ % 2), Inside(out, picture.toString()), "png");
    }
    const fs::path package = Inside(out, app.value("package").toString());
    // BuildApk needs the output folder to exist already.
    fs::create_directories(package.parent_path());
    bw::sample::ApkSpec recipe;
    // The package name comes from the file's stem: apps/notes.apk gives
    // io.github.bridgewick.sample.notes, and appid 3 gives version 1.3.0 with version code 3.
    recipe.package = "io.github.bridgewick.sample." + package.stem().string();
    recipe.label = S(name);
    recipe.version_name = "1." + std::to_string(appid) + ".0";
    recipe.version_code = appid;
    std::string error;
    if (!bw::sample::BuildApk(recipe, package.string(), &error))
      Fail("cannot build " + package.string() + ": " + error);
  }
  int index = 0;
  for (const QJsonValue& value : catalogue.value("banners").toArray()) {
    const fs::path file = Inside(out, value.toObject().value("img").toString());
    const BannerText text = TextFor(kBannerTexts, file);
    // Each banner steps three palette colours further: indexes 0, 3, 6, then 9, which wraps to 1.
    Save(Banner(720, 180, ColourFor(index++ * 3), Q(text.title), Q(text.subtitle)), file, "png");
  }
}

// The last segment of a URL the extension catalogue gives.
std::string LastSegment(const QString& url) { return S(url.section('/', -1)); }

void MakeExtensions(const fs::path& source, const fs::path& out, const std::string& seven_zip) {
  // {{base}} is filled with a fixed address here; only the last segment of each URL is used, so
  // the address itself does not matter.
  const QJsonObject catalogue = ReadJson(out / "Addon/Source.json", "http://sample.invalid");
  int index = 0;
  for (const QJsonValue& value : catalogue.value("Addons").toArray()) {
    const QJsonObject entry = value.toObject();
    // For example, an ICON URL ending in devices.ico gives the folder "devices", whose scripts are
    // read from extensions/devices.
    const std::string icon_file = LastSegment(entry.value("ICON").toString());
    const std::string package_file = LastSegment(entry.value("url").toString());
    const std::string folder = fs::path(icon_file).stem().string();
    if (fs::path(icon_file).extension() != ".ico" || folder.empty() || package_file.empty()) {
      Fail("an extension entry needs an ICON named <folder>.ico and a package url");
    }
    const QImage icon = Icon(64, ColourFor(index++ * 2 + 3), entry.value("name").toString());
    Save(icon, out / "Addon/ICON" / icon_file, "ico");

    // The archive holds the layout an install unpacks into the program's folder.
    const fs::path stage = out.parent_path() / ("sample-stage-" + folder);
    // Clears anything left in the stage from an earlier run that did not finish.
    fs::remove_all(stage);
    const fs::path installed = stage / "Data/Addon/Installed" / folder;
    fs::create_directories(installed);
    for (const char* script : {"run.sh", "run.bat"}) {
      // copy_file throws when either script is missing, so every extension needs both run.sh and
      // run.bat.
      fs::copy_file(source / "extensions" / folder / script, installed / script);
    }
    // Gives run.sh the mode rwxr-xr-x in the stage.
    fs::permissions(installed / "run.sh", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    // The icon is also packed, under Data/Addon/ICON, next to the installed folder.
    Save(icon, stage / "Data/Addon/ICON" / icon_file, "ico");

    const fs::path archive = out / "Addon/Packages" / package_file;
    fs::create_directories(archive.parent_path());
    const bw::core::CommandResult result =
        bw::core::RunCommand({seven_zip, {"a", "-t7z", "-bd", archive.string(), "Data"}, stage.string()});
    // The stage is removed before the result is checked, so a failed run leaves no stage behind
    // either.
    fs::remove_all(stage);
    if (result.end != bw::core::RunEnd::kExited || result.exit_status != 0) {
      Fail("7z could not make " + archive.string() + ": " + result.error + result.output);
    }
  }

  QFile notice(Q((out / "Addon/Notice.json").string()));
  if (!notice.open(QIODevice::ReadOnly)) Fail("cannot read Addon/Notice.json");
  const QString text = QString::fromUtf8(notice.readAll());
  // Notice.json is read as text, not as JSON: the picture names are the ';'-separated list between
  // the first "Notice{" and the next '}', so "Notice{welcome.png;more.png}" gives two names.
  const QString names = text.section(QStringLiteral("Notice{"), 1).section('}', 0, 0);
  index = 0;
  for (const QString& name : names.split(';', Qt::SkipEmptyParts)) {
    // The names are checked against Addon/Notice and must stay inside it.
    const fs::path file = Inside(out / "Addon/Notice", name.trimmed());
    const BannerText banner = TextFor(kNoticeTexts, file);
    // Notice colours run 1, 4, 7 and so on, offset from the store banners' colours.
    Save(Banner(775, 145, ColourFor(index++ * 3 + 1), Q(banner.title), Q(banner.subtitle)), file, "png");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <server/sample folder> <output folder> <7z program>\n", argv[0]);
    return 2;
  }
  // Without a display, Qt's offscreen platform lets the tool run in a headless build; a platform
  // the caller has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // text drawing needs the font database of a GUI application
  const fs::path source = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  try {
    // The output folder is rebuilt from scratch on every run.
    fs::remove_all(out);
    // Only the parent is created, because fs::copy creates out itself when it copies content/ into
    // it.
    fs::create_directories(out.parent_path());
    fs::copy(source / "content", out, fs::copy_options::recursive);
    MakeStore(out);
    MakeExtensions(source, out, argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bw_make_sample_content: %s\n", error.what());
    return 1;
  }
  return 0;
}
