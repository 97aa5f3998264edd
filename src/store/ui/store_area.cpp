/*
 * Registers the app store's four pages with the shell. One StorePages object, parented to the
 * window widget, is shared by the build and slide callbacks of every page. The home page slides
 * its panel in from the left and starts loading. The registry's creation hook also loads the home
 * when threads may start, and its closing hook stops the pages' work.
 */
#include "store/ui/store_area.h"

#include <QWidget>
#include <memory>

#include "core/page_animators.h"
#include "shell/frame.h"
#include "store/ui/store_pages.h"

namespace bw::store::ui {
namespace {

constexpr int kPageMs = 180;

}  // namespace

void RegisterStoreArea(shell::Frame& frame, const shell::AreaContext&, shell::AreaRegistry& registry) {
  // Owned by the window, so it lives as long as the pages it fills.
  auto* pages = new StorePages(frame);
  pages->setParent(frame.widget());

  shell::PageSpec home;
  home.id = shell::kStoreHomePage;
  home.back_target = shell::kToolsPage;
  home.slide_in = [&frame, pages] {
    QWidget* panel = pages->home_panel();
    // The panel is placed off-screen before the slide from -800 to 0, so it does not show in place
    // on the first frame.
    panel->move(-800, panel->y());
    frame.StartSlide(core::PageAnimators::kAppStore, panel, -800, 0, kPageMs, {}, 1);
    frame.SelectPage(shell::kStoreHomePage);
    // Safe to call on every slide-in, because LoadStoreHome loads only once.
    pages->LoadStoreHome();
  };
  home.build = [pages](QWidget* page) { pages->BuildHome(page); };
  registry.AddPage(std::move(home));

  shell::PageSpec details;
  details.id = shell::kAppDetailsPage;
  // Back from the details page returns to whichever page opened it, as recorded by ShowAppDetails.
  details.back = [&frame, pages] { frame.SelectPage(pages->back_page()); };
  details.build = [pages](QWidget* page) { pages->BuildDetails(page); };
  registry.AddPage(std::move(details));

  shell::PageSpec list;
  list.id = shell::kAppListPage;
  list.back_target = shell::kStoreHomePage;
  list.build = [pages](QWidget* page) { pages->BuildList(page); };
  registry.AddPage(std::move(list));

  shell::PageSpec categories;
  categories.id = shell::kAppCategoriesPage;
  categories.back_target = shell::kStoreHomePage;
  categories.build = [pages](QWidget* page) { pages->BuildCategories(page); };
  registry.AddPage(std::move(categories));

  registry.OnCreated([pages](bool start_threads) {
    if (start_threads) pages->LoadStoreHome();
  });
  registry.OnClosing([pages] { pages->Stop(); });
}

}  // namespace bw::store::ui
