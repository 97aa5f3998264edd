/*
 * Builds the about panel on the given page with fixed geometry and fills the credits list from
 * kCredits. Its buttons are wired to the area context's UI (opening addresses and message boxes),
 * to the donation dialog and to the caller's update check. The page object is also the event
 * filter for two widgets, matched by object name. Left-button releases on the name label count
 * toward a prompt every kPromptEvery clicks, and a double click on the "？" button shows a message.
 */
#include "update/ui/about_page.h"

#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "core/endpoints.h"
#include "core/text.h"
#include "core/tool_versions.h"
#include "shell/frame.h"
#include "shell/home_icons.h"
#include "shell/main_window_widgets.h"
#include "update/ui/donation_window.h"

namespace bw::update::ui {

using namespace shell;  // the frame and its widget kit
using namespace core;

// The list rows are filled in this order, and a clicked row indexes this array directly.
const Credit kCredits[8] = {
    {"Qt", "https://www.qt.io/"},
    {"Android SDK Platform-Tools", "https://developer.android.com/tools/releases/platform-tools"},
    {"scrcpy", "https://github.com/Genymobile/scrcpy"},
    {"aria2", "https://aria2.github.io/"},
    {"7-Zip", "https://www.7-zip.org/"},
    {"curl", "https://curl.se/"},
    {"OpenSSL", "https://www.openssl.org/"},
    {"Duktape", "https://duktape.org/"},
};

namespace {

constexpr int kPromptEvery = 50;

QString U(const char* text) { return QString::fromUtf8(text); }

// Painted at run time: a rounded 96×96 square with the driver icon drawn at offset 12,12.
QPixmap Logo() {
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2e, 0x8b, 0xff));
  p.drawRoundedRect(QRectF(0, 0, 96, 96), 22, 22);
  p.drawPixmap(12, 12, DrawHomeIcon(HomeIcon::kDriver));
  return pixmap;
}

}  // namespace

AboutPage::AboutPage(Frame& frame, const AreaContext& context, QWidget* page,
                     std::function<void(QPushButton* button)> check_for_update)
    : QObject(frame.widget()), context_(context) {
  // panel_ is kept so the area can move it off-screen and slide it in.
  auto* panel = Place<QWidget>(page, "关于界面EX", QRect(7, 40, 786, 412));
  panel_ = panel;
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setProperty("bwClass", "panel");
  auto* logo = PlaceLabel(panel, "图片框_关于_logo", {}, QRect(24, 24, 96, 96));
  logo->setPixmap(Logo());
  frame.AddMoveHandle(logo);
  auto* name = PlaceLabel(panel, "标签_关于_名字", U("Bridgewick"), QRect(140, 28, 380, 40), "title");
  // Releases on the name reach eventFilter, which recognizes them by this object name.
  name->installEventFilter(this);
  PlaceLabel(panel, nullptr, U("远帆版 · 安卓设备工具箱"), QRect(140, 70, 380, 24), "quote");
  PlaceLabel(panel, "标签_关于_版本号",
             U("主程序版本 ：\nADB内核版本：\nScrcpy版本  ：\nAria2内核版本：\n7zip内核版本："),
             QRect(24, 140, 130, 130))
      ->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Starts with the program version only; the version probe later replaces this text through
  // versions().
  versions_ = PlaceLabel(panel, "标签_关于_程序版本",
                         QString::fromUtf8(kProgramVersion.data(), kProgramVersion.size()),
                         QRect(156, 140, 360, 130));
  versions_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  PlaceLabel(panel, nullptr, U("开源项目"), QRect(540, 16, 220, 24));
  auto* credits = Place<QListWidget>(panel, "图标列表框_作者名单", QRect(540, 44, 226, 300));
  for (const Credit& credit : kCredits) {
    auto* item = new QListWidgetItem(U(credit.name), credits);
    item->setToolTip(U(credit.address));
  }
  connect(credits, &QListWidget::itemClicked, this, [this, credits](QListWidgetItem* item) {
    const int row = credits->row(item);
    // The row guard keeps an item not found in the list (row -1) from indexing kCredits.
    if (row >= 0 && row < 8) context_.ui->OpenUrl(kCredits[row].address);
  });

  auto* site = PlaceButton(panel, "超级按钮_访问官网", U("访问官网"), QRect(24, 356, 120, 36));
  connect(site, &QPushButton::clicked, this, [this] { context_.ui->OpenUrl(std::string(SiteBaseUrl)); });
  auto* donate = PlaceButton(panel, "超级按钮_捐赠", U("捐赠支持"), QRect(156, 356, 120, 36));
  connect(donate, &QPushButton::clicked, this,
          [this, parent = frame.widget()] { ShowDonationWindow(context_.run_dir(), parent); });
  auto* check = PlaceButton(panel, "超级按钮_检查更新", U("检查更新"), QRect(288, 356, 120, 36));
  // check_for_update may be empty. The button itself is passed so the check can disable it while
  // running.
  connect(check, &QPushButton::clicked, this, [check_for_update, check] {
    if (check_for_update) check_for_update(check);
  });
  auto* nothing = PlaceButton(panel, "按钮EX20", U("？"), QRect(420, 356, 36, 36));
  nothing->installEventFilter(this);
}

// Both handled cases return true so the widget does not also process the event. Everything else
// goes to the base filter.
bool AboutPage::eventFilter(QObject* watched, QEvent* event) {
  const QString name = watched->objectName();
  if (name == U("标签_关于_名字") && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OnNameClicked();
    return true;
  }
  if (name == U("按钮EX20") && event->type() == QEvent::MouseButtonDblClick) {
    context_.ui->MessageBox("这里真的什么都没有啊！", "提示", mb::kIconInformation);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void AboutPage::OnNameClicked() {
  // Pre-increment then modulo: clicks 1 to 49 only count, click 50 opens the prompt and the count
  // returns to 0, so the next prompt needs another 50 clicks.
  if (++about_click_count_ % kPromptEvery != 0) return;
  const std::string prompt = "Please Input Something：";
  std::string answer;
  // prompt_answer_ changes only when the prompt returns true; otherwise the previous answer is
  // compared again below.
  if (context_.input_prompt(prompt, FindText(prompt, "密码") > 0, &answer)) prompt_answer_ = answer;
  if (prompt_answer_ == HiddenPromptCode) context_.ui->MessageBox("测试", "提示", mb::kOk);
  about_click_count_ = 0;
}

}  // namespace bw::update::ui
