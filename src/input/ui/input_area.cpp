/*
 * Registers the screen and keys tabs of the tools area; each tab's widgets are built by its
 * callback when the tab is made. The screen tab also wires the screen controls and the touch panel
 * to the current-device signal, and passes the touch panel's capture timer to shared state that
 * the closing hook uses to stop auto capture.
 */
#include "input/ui/input_area.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "input/ui/keys_controls.h"
#include "input/ui/screen_controls.h"
#include "input/ui/touch_panel.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"

namespace bw::input::ui {
namespace {

// The positions of the two tabs passed to AddToolsTab.
constexpr int kScreenTab = 2;
constexpr int kKeysTab = 3;

// Every control gets its own services; require_device holds frame by reference, so the frame must
// outlive the controls that call it.
InputServices Services(shell::Frame& frame, const shell::AreaContext& context) {
  InputServices services;
  services.globals = context.globals;
  services.ui = context.ui;
  services.runner = context.runner;
  services.require_device = [&frame] { return frame.RequireDevice(); };
  return services;
}

struct Built {
  // A QPointer reads null once the timer is destroyed, so the closing hook never touches a deleted
  // timer.
  QPointer<QTimer> capture_timer;
};

}  // namespace

void RegisterInputArea(shell::Frame& frame, const shell::AreaContext& context,
                       shell::AreaRegistry& registry) {
  // Shared by the screen tab's builder and the closing hook, so it lives as long as either of them
  // holds it.
  auto built = std::make_shared<Built>();
  registry.AddToolsTab({kScreenTab, "屏幕",
                        [&frame, &context, built](QWidget* tab) {
                          auto* screen = new ScreenControls(tab, Services(frame, context), tab);
                          auto* group = shell::Place<QGroupBox>(tab, "分组框EX4", QRect(8, 112, 640, 292));
                          group->setTitle(QString::fromUtf8("虚拟触控"));
                          // A child of the group made before the group's widgets, so it is destroyed (and
                          // its worker joined) before them.
                          auto* touch = new TouchPanel(group, screen->resolution_label(),
                                                       Services(frame, context), group);
                          // Kept for the closing hook, which runs outside this builder.
                          built->capture_timer = touch->capture_timer();
                          QObject::connect(&frame.device_facts(), &shell::DeviceFacts::screenRead, screen,
                                           &ScreenControls::ShowScreenReading);
                          // The screen values follow the device the user chooses.
                          QObject::connect(context.device, &shell::CurrentDeviceSignal::changed, screen,
                                           &ScreenControls::DeviceChanged);
                          // Auto capture belongs to the device it started for.
                          QObject::connect(context.device, &shell::CurrentDeviceSignal::changed, touch,
                                           &TouchPanel::DeviceChanged);
                        },
                        "屏幕"});
  registry.AddToolsTab(
      {kKeysTab, "按键",
       [&frame, &context](QWidget* tab) { new KeysControls(tab, Services(frame, context), tab); }, "按键"});
  registry.OnClosing([built] {
    // Stops auto capture from starting another run while the program closes; when the timer is
    // already gone nothing is done.
    if (built->capture_timer) built->capture_timer->stop();
  });
}

}  // namespace bw::input::ui
