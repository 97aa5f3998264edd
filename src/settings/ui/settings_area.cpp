#include "settings/ui/settings_area.h"

#include <memory>

#include "core/page_animators.h"
#include "settings/ui/settings_page.h"
#include "shell/main_window.h"

namespace bw::settings::ui {
namespace {

constexpr int kPageMs = 180;

}  // namespace

void RegisterSettingsArea(shell::MainWindow& window, const shell::AreaContext& context,
                          shell::AreaRegistry& registry) {
  auto page = std::make_shared<SettingsPage*>(nullptr);
  shell::PageSpec entry;
  entry.id = shell::kSettingsPage;
  entry.slide_in = [&window] {
    QWidget* list = window.Control<QWidget>("图标列表框_设置");
    QWidget* tabs = window.Control<QWidget>("选择夹_设置");
    list->move(-800, list->y());
    tabs->move(-800, tabs->y());
    window.SelectPage(shell::kSettingsPage);
    window.StartSlide(core::PageAnimators::kSlideFirstStage, list, -500, -5, kPageMs, [&window, tabs] {
      window.StartSlide(core::PageAnimators::kSlideSecondStage, tabs, 800, 136, kPageMs,
                        [&window] { window.ShowBackButton(); });
    });
  };
  entry.build = [&window, page](QWidget* widget) { *page = new SettingsPage(&window, widget); };
  registry.AddPage(std::move(entry));
  // Runs before the other areas' start: they read what the settings set.
  registry.OnCreated([&window, &context, page](bool) {
    (*page)->Load([&window, &context] { return context.blur_window(&window); });
  });
}

}  // namespace bw::settings::ui
