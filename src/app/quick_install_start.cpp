#include "app/quick_install_start.h"

#include <QWidget>

#include "app/close_roads.h"
#include "appearance/ui/theme_controller.h"

namespace bw::app {

apps::ui::QuickInstallEnd RunQuickInstall(core::Globals& globals, core::UserInteraction& ui,
                                          core::CommandRunner& runner) {
  return apps::ui::RunQuickInstallWindow(
      globals, ui, runner, [&globals](apps::ui::QuickInstallWindow& window) {
        // The theme's ground (or the skin's picture) goes on a backdrop under the controls, which keep the
        // window's own sheet. The settings area has not read the settings yet: start-up's lines are used.
        auto* ground = new QWidget(&window);
        ground->setObjectName(QStringLiteral("APK解析窗口背景"));
        ground->setAttribute(Qt::WA_StyledBackground, true);
        ground->setGeometry(window.rect());
        ground->lower();
        appearance::ui::ApplyQuickInstallTheme(&window, ground, globals.RunDir, globals.StartupOptionLines);
        // Before the creation handler starts the first children.
        CloseOnTerminationRequest(&window, [&window] { window.CloseProgram(); });
      });
}

}  // namespace bw::app
