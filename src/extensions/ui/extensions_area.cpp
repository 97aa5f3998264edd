#include "extensions/ui/extensions_area.h"

#include <QPushButton>

#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::extensions::ui {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

void RegisterExtensionsArea(shell::MainWindow& window, const shell::AreaContext&,
                            shell::AreaRegistry& registry) {
  registry.AddToolsTab({6, "插件", [&window](QWidget* tab) {
                          auto* store =
                              shell::PlaceButton(tab, "超级按钮EX3", U("扩展商店"), QRect(24, 352, 140, 36));
                          QObject::connect(store, &QPushButton::clicked, &window,
                                           [&window] { window.OpenPage(shell::kExtensionStorePage); });
                        }});
  shell::PageSpec catalogue;
  catalogue.id = shell::kExtensionStorePage;
  catalogue.back_target = shell::kToolsPage;
  catalogue.build = [](QWidget* page) {
    QWidget* store = shell::PlacePanel(page, "扩展商店", QRect(0, 40, 800, 412));
    shell::PlaceTitle(store, "扩展商店标题", U("扩展商店"), QRect(48, 4, 600, 40));
  };
  registry.AddPage(std::move(catalogue));

  shell::PageSpec details;
  details.id = shell::kExtensionDetailsPage;
  details.back_target = shell::kExtensionStorePage;
  details.build = [](QWidget* page) {
    QWidget* panel = shell::PlacePanel(page, nullptr, QRect(48, 48, 704, 404));
    shell::PlaceTitle(panel, "标签_扩展名", U("Unknown Addon"), QRect(16, 8, 500, 40));
    shell::PlaceLabel(panel, "标签_扩展作者", U("Author"), QRect(16, 48, 500, 24));
  };
  registry.AddPage(std::move(details));
}

}  // namespace bw::extensions::ui
