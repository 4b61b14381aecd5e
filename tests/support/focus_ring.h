#pragma once
// Whether the kit's focus ring is drawn around an element: a border in the ring colour on the
// element's own box, or the ring as a halo around a control without a border of its own.
#include <string>
#include <string_view>

#include "gui/test_platform.h"
#include "kit/theme.h"

namespace test_support {

// `ring`: the ring's colour (the kit theme's unless told).
inline bool focus_ringed(gui::TestWindow& w, gui::Hsla ring_color, std::string_view id) {
  auto b = w.bounds_of(id);
  if (!b) return false;
  const auto ring = ring_color.to_rgba();
  for (const auto& q : w.scene().quads())
    if (q.bounds.origin.x == b->origin.x.value && q.bounds.origin.y == b->origin.y.value &&
        q.bounds.size.width == b->size.width.value && q.border_colors.top == ring && q.border_widths.top > 0)
      return true;
  const auto c = b->center();
  for (const auto& s : w.scene().shadows())
    if (s.color.r == ring.r && s.color.g == ring.g && s.color.b == ring.b && s.bounds.origin.x <= c.x.value &&
        s.bounds.origin.y <= c.y.value && s.bounds.origin.x + s.bounds.size.width >= c.x.value &&
        s.bounds.origin.y + s.bounds.size.height >= c.y.value && s.bounds.size.width > b->size.width.value)
      return true;
  return false;
}

inline bool focus_ringed(gui::TestWindow& w, gui::App& app, std::string_view id) {
  return focus_ringed(w, kit::theme(app).ring, id);
}

}  // namespace test_support
