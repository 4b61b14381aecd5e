#pragma once
// A scene's quads as the renderer gets them, in drawing order: two frames that draw the same
// boxes in the same order compare equal.
#include <tuple>
#include <vector>

#include "gui/scene.h"

namespace gui::test {

using QuadRow = std::tuple<uint32_t, float, float, float, float, float, float>;

inline std::vector<QuadRow> scene_quads(const Scene& s) {
  std::vector<QuadRow> out;
  for (const Quad& q : s.quads())
    out.emplace_back(q.order, q.bounds.origin.x, q.bounds.origin.y, q.bounds.size.width, q.bounds.size.height,
                     q.background.solid.r, q.background.solid.a);
  return out;
}

}  // namespace gui::test
