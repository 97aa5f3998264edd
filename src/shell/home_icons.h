// The home tiles' icons, drawn by the program itself: glyphs of one colour on a transparent ground.
#pragma once

#include <QColor>
#include <QPixmap>

namespace bw::shell {

enum class HomeIcon { kDriver, kTools, kSettings, kAbout };

inline constexpr int kHomeIconSize = 72;

// A 72 × 72 icon (scaled for the screen's pixel ratio); white unless another colour is asked for.
QPixmap DrawHomeIcon(HomeIcon icon, const QColor& colour = Qt::white, qreal pixel_ratio = 1.0);

}  // namespace bw::shell
