// The seven animators the main window owns for its whole life, each with a fixed role in the page slides.
#pragma once

#include <array>
#include <memory>

#include "core/easing.h"

namespace bw::core {

class PageAnimators {
 public:
  static constexpr int kCount = 7;
  // Roles by 1-based index. The home tiles use 2-5; page slides use 6 for their first stage and 3 (also a
  // tile's) for their second.
  static constexpr int kAppDetails = 1;
  static constexpr int kTileA1 = 2;
  static constexpr int kTileA3 = 3;
  static constexpr int kTileA2 = 4;
  static constexpr int kTileA4 = 5;
  static constexpr int kSlideSecondStage = 3;
  static constexpr int kSlideFirstStage = 6;
  static constexpr int kAppStore = 7;

  explicit PageAnimators(const EasingTimerFactory& timer_factory = {});

  // index 1..7; anything else is a programming error and yields animator 1.
  Easing& At(int index);

 private:
  std::array<std::unique_ptr<Easing>, kCount> animators_;
};

}  // namespace bw::core
