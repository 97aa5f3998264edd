#include "system/ui/system_area.h"

#include <QPushButton>

#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::system::ui {

void RegisterSystemArea(shell::MainWindow& window, const shell::AreaContext&, shell::AreaRegistry& registry) {
  registry.AddToolsTab({4, "系统", {}});
  registry.AddToolsTab({5, "高级", [&window](QWidget* tab) {
                          auto* fastboot = shell::PlaceButton(tab, "按钮EX24", QString::fromUtf8("Fastboot工具"),
                                                              QRect(24, 352, 140, 36));
                          QObject::connect(fastboot, &QPushButton::clicked, &window,
                                           [&window] { window.SelectToolsTab(shell::kFastbootToolsTab); });
                        }});
}

}  // namespace bw::system::ui
