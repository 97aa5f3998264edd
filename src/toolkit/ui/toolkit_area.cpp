/*
 * Registers the toolkit area: one ToolkitDownload is shared by the repair button's settings row,
 * the start-up check at the tools stage, and the shutdown on closing.
 */
#include "toolkit/ui/toolkit_area.h"

#include <QPushButton>

#include "core/endpoints.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"
#include "toolkit/ui/toolkit_download.h"

namespace bw::toolkit::ui {

shell::AreaRegistration RegisterToolkitAreaWith(std::string site) {
  return [site](shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry) {
    // Parented to the frame's widget through its QObject constructor, so Qt owns it; the hooks
    // hold only the raw pointer.
    auto* download = new ToolkitDownload(frame, context, site);
    registry.AddSettingsRow(
        {shell::SettingsSection::kTools, 0, 44, [download](QWidget* section, int top) {
           auto* repair = shell::PlaceButton(section, "按钮EX12", QString::fromUtf8("修复ADB组件"),
                                             QRect(24, top, 160, 32));
           QObject::connect(repair, &QPushButton::clicked, download, &ToolkitDownload::RepairToolkit);
         }});
    registry.OnCreated(shell::StartStage::kTools, [download](bool start_threads) {
      // The start-up download happens only when threads may be started.
      if (start_threads) download->EnsureToolkit();
    });
    registry.OnClosing([download] { download->Stop(); });
  };
}

void RegisterToolkitArea(shell::Frame& frame, const shell::AreaContext& context,
                         shell::AreaRegistry& registry) {
  // The build's site base URL, from which the manifest is fetched as site + "/toolkit.json".
  RegisterToolkitAreaWith(std::string(core::SiteBaseUrl))(frame, context, registry);
}

}  // namespace bw::toolkit::ui
