#include "shell/area.h"

#include <QPointer>

namespace bw::shell {

std::string AreaContext::Missing() const {
  if (globals == nullptr) return "globals";
  if (ui == nullptr) return "user interaction";
  if (runner == nullptr) return "command runner";
  if (web == nullptr) return "web client";
  if (device == nullptr) return "current device";
  if (!input_prompt) return "input prompt";
  if (!blur_window) return "blur";
  if (!exit_program) return "exit";
  return {};
}

CurrentDeviceSignal::CurrentDeviceSignal(core::CurrentDevice& device, QObject* parent)
    : QObject(parent), device_(device) {
  // Changes come from refresh threads; the signal is delivered on this object's (the UI) thread.
  QPointer<CurrentDeviceSignal> self(this);
  device_.SetListener([self] {
    if (self)
      QMetaObject::invokeMethod(
          self,
          [self] {
            if (self) emit self->changed();
          },
          Qt::QueuedConnection);
  });
}

CurrentDeviceSignal::~CurrentDeviceSignal() { device_.SetListener({}); }

}  // namespace bw::shell
