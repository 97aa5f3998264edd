/*
 * Creates all seven animators from one timer factory and maps role indexes 1..7 onto them, falling
 * back to the first.
 */
#include "core/page_animators.h"

namespace bw::core {

PageAnimators::PageAnimators(const EasingTimerFactory& timer_factory) {
  for (auto& animator : animators_) animator = std::make_unique<Easing>(timer_factory);
}

Easing& PageAnimators::At(int index) {
  if (index < 1 || index > kCount) index = 1;
  return *animators_[static_cast<size_t>(index - 1)];
}

}  // namespace bw::core
