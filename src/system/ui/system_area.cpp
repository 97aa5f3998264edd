/*
 * Creates the one SystemTools for the window and registers two tools tabs, system and advanced,
 * whose builders fill each tab when called. The advanced tab also gets a button that opens the
 * Fastboot tools tab, and closing stops the tools' running work.
 */
#include "system/ui/system_area.h"

#include <QPushButton>

#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "system/ui/system_tools.h"

namespace bw::system::ui {

void RegisterSystemArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  // Owned through its Qt parent, the frame's widget, which its constructor sets.
  auto* tools = new SystemTools(frame, context);
  registry.AddToolsTab({4, "系统", [tools](QWidget* tab) { tools->BuildSystemTab(tab); }, "系统"});
  registry.AddToolsTab({5, "高级",
                        [&frame, tools](QWidget* tab) {
                          tools->BuildAdvancedTab(tab);
                          auto* fastboot = shell::PlaceButton(
                              tab, "按钮EX24", QString::fromUtf8("Fastboot工具"), QRect(24, 352, 140, 36));
                          QObject::connect(fastboot, &QPushButton::clicked, tab,
                                           [&frame] { frame.ShowToolsTab(shell::kFastbootToolsTab); });
                        },
                        "高级"});
  registry.OnClosing([tools] { tools->Stop(); });
}

}  // namespace bw::system::ui
