/*
 * Registers the settings page. Its build makes a SettingsPage and records that page's section list
 * and stack; the slide-in brings those two panels in one after the other; and a read-settings
 * start hook loads the file into the page.
 */
#include "settings/ui/settings_area.h"

#include <QWidget>
#include <memory>
#include <utility>

#include "core/page_animators.h"
#include "settings/ui/settings_page.h"
#include "shell/frame.h"

namespace bw::settings::ui {
namespace {

constexpr int kPageMs = 180;

}  // namespace

void RegisterSettingsArea(shell::Frame& frame, const shell::AreaContext& context,
                          shell::AreaRegistry& registry) {
  // Shared so the build, the slide-in and the start hook all see the one pointer; the slide-in and
  // the hook both assume build has already run.
  auto page = std::make_shared<SettingsPage*>(nullptr);
  auto panels = std::make_shared<std::pair<QWidget*, QWidget*>>();
  shell::PageSpec entry;
  entry.id = shell::kSettingsPage;
  entry.slide_in = [&frame, panels] {
    auto [list, tabs] = *panels;
    list->move(-800, list->y());
    tabs->move(-800, tabs->y());
    frame.SelectPage(shell::kSettingsPage);
    // The stack starts sliding only once the list's slide ends, and the back button shows after
    // that.
    frame.StartSlide(core::PageAnimators::kSlideFirstStage, list, -500, -5, kPageMs, [&frame, tabs] {
      frame.StartSlide(core::PageAnimators::kSlideSecondStage, tabs, 800, 136, kPageMs,
                       [&frame] { frame.ShowBackButton(); });
    });
  };
  entry.build = [&frame, &context, &registry, page, panels](QWidget* widget) {
    *page = new SettingsPage(frame, context, registry, widget);
    *panels = {(*page)->sections_list(), (*page)->sections()};
  };
  registry.AddPage(std::move(entry));
  // Every other area's start reads what the settings set.
  registry.OnCreated(shell::StartStage::kReadSettings, [page](bool) { (*page)->Load(); });
}

}  // namespace bw::settings::ui
