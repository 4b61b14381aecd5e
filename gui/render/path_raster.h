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

// The mask of a path, cut to `clip` (device pixels); empty bounds when nothing is covered.
PathMask rasterize_path(const Path& path, const DeviceBounds& clip);

// The polylines a dash pattern leaves of a polyline (a pattern of zeros only: the whole line).
std::vector<std::vector<DevicePoint>> dash_polyline(const std::vector<DevicePoint>& points, bool closed,
                                                    const std::vector<float>& dashes, float offset);

}  // namespace gui
