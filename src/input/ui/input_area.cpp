#include "input/ui/input_area.h"

namespace bw::input::ui {

void RegisterInputArea(shell::MainWindow&, const shell::AreaContext&, shell::AreaRegistry& registry) {
  registry.AddToolsTab({2, "屏幕", {}});
  registry.AddToolsTab({3, "电池", {}});
}

}  // namespace bw::input::ui
