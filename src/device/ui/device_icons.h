// The 24 × 24 icons of the device list, drawn by the program: white glyphs on a transparent ground.
#pragma once

#include <QColor>
#include <QPixmap>

#include "device/device_states.h"

namespace bw::device::ui {

inline constexpr int kDeviceIconSize = 24;

QPixmap DrawDeviceIcon(EntryKind kind, const QColor& colour = Qt::white, qreal pixel_ratio = 1.0);

}  // namespace bw::device::ui
