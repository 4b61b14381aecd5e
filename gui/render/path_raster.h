#pragma once
// Paths to coverage masks on the CPU: exact area coverage per pixel (anti-aliased), filled by the
// non-zero rule, strokes turned into outlines first (with dashes, round joins, butt caps). The
// renderer draws the mask as a tinted sprite, so every GPU (llvmpipe included) shows the same.
#include <cstdint>
#include <vector>

#include "gui/scene.h"

namespace gui {

struct PathMask {
  Bounds<int> bounds;  // device pixels
  std::vector<uint8_t> coverage;  // bounds.size.width * height bytes, rows top to bottom
};

// The same mask as runs of covered pixels, so a thin line across a wide box costs the pixels it
// covers. Row y of `bounds` has runs [row_first[y], row_first[y + 1]), each covering columns
// [x0, x1) (relative to the bounds) with its bytes in `coverage` from `offset`; every other pixel
// is uncovered.
struct PathSpans {
  struct Run {
    int x0, x1;
    uint32_t offset;
  };
  Bounds<int> bounds;
  std::vector<uint32_t> row_first;  // bounds.size.height + 1 entries
  std::vector<Run> runs;
  std::vector<uint8_t> coverage;
};

// The mask of a path, cut to `clip` (device pixels); empty bounds when nothing is covered.
PathMask rasterize_path(const Path& path, const DeviceBounds& clip);
PathSpans rasterize_path_spans(const Path& path, const DeviceBounds& clip);

// The polylines a dash pattern leaves of a polyline (a pattern of zeros only: the whole line).
std::vector<std::vector<DevicePoint>> dash_polyline(const std::vector<DevicePoint>& points, bool closed,
                                                    const std::vector<float>& dashes, float offset);

}  // namespace gui
