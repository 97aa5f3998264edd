#include "store/ui/store_area.h"

#include <QLabel>
#include <memory>

#include "core/page_animators.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::store::ui {
namespace {

constexpr int kPageMs = 180;

QString U(const char* text) { return QString::fromUtf8(text); }

void TitledPanel(QWidget* page, const char* caption) {
  shell::PlaceTitle(page, nullptr, U(caption), QRect(72, 0, 600, 36))->setAlignment(Qt::AlignCenter);
  shell::PlacePanel(page, nullptr, QRect(48, 48, 704, 404));
}

}  // namespace

void RegisterStoreArea(shell::MainWindow& window, const shell::AreaContext&, shell::AreaRegistry& registry) {
  // The page app details go back to: the list the user came from.
  auto details_origin = std::make_shared<int>(shell::kStoreHomePage);

  shell::PageSpec home;
  home.id = shell::kStoreHomePage;
  home.back_target = shell::kToolsPage;
  home.slide_in = [&window] {
    QWidget* panel = window.Control<QWidget>("澄岚商店缓动");
    panel->move(-800, panel->y());
    window.StartSlide(core::PageAnimators::kAppStore, panel, -800, 0, kPageMs, {}, 1);
    window.SelectPage(shell::kStoreHomePage);
  };
  home.build = [](QWidget* page) {
    QWidget* panel = shell::Place<QWidget>(page, "澄岚商店缓动", QRect(0, 0, 800, 480));
    TitledPanel(panel, "澄岚应用商店");
    panel->findChild<QLabel*>()->setObjectName(U("标签EX24"));
  };
  registry.AddPage(std::move(home));

  shell::PageSpec details;
  details.id = shell::kAppDetailsPage;
  details.back = [&window, details_origin] { window.SelectPage(*details_origin); };
  details.build = [](QWidget* page) { TitledPanel(page, "应用详情"); };
  registry.AddPage(std::move(details));

  for (const auto& [id, caption] :
       {std::pair{shell::kAppListPage, "所有应用"}, {shell::kAppCategoriesPage, "应用分类"}}) {
    shell::PageSpec list;
    list.id = id;
    list.back_target = shell::kStoreHomePage;
    list.build = [caption](QWidget* page) { TitledPanel(page, caption); };
    registry.AddPage(std::move(list));
  }
}

}  // namespace bw::store::ui
