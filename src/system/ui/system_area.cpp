#include "system/ui/system_area.h"

#include <QPushButton>

#include "shell/main_window.h"
#include "shell/main_window_widgets.h"
#include "system/ui/system_tools.h"

namespace bw::system::ui {

void RegisterSystemArea(shell::MainWindow& window, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  auto* tools = new SystemTools(window, context);
  registry.AddToolsTab({4, "系统", [tools](QWidget* tab) { tools->BuildSystemTab(tab); }});
  registry.AddToolsTab({5, "高级", [&window, tools](QWidget* tab) {
                          tools->BuildAdvancedTab(tab);
                          auto* fastboot = shell::PlaceButton(
                              tab, "按钮EX24", QString::fromUtf8("Fastboot工具"), QRect(24, 352, 140, 36));
                          QObject::connect(fastboot, &QPushButton::clicked, &window,
                                           [&window] { window.SelectToolsTab(shell::kFastbootToolsTab); });
                        }});
  registry.OnClosing([tools] { tools->Stop(); });
}

}  // namespace bw::system::ui
