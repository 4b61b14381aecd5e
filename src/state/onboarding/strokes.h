#pragma once
// The strokes of a line drawing kept as SVG text (the wordmark): its view box, its stroke width and
// each path flattened to points, read without an SVG library so that a first frame can draw it.
// Only what such a drawing uses is read: the view box, "stroke-width", and path data of straight
// segments and elliptical arcs (M, L, H, V, A, Z, relative or not).
#include <optional>
#include <string_view>
#include <vector>

namespace onboarding {

struct StrokePoint {
  float x = 0, y = 0;
  bool operator==(const StrokePoint&) const = default;
};

struct Strokes {
  float x = 0, y = 0, width = 0, height = 0;  // the view box
  float stroke_width = 1;
  std::vector<std::vector<StrokePoint>> lines;  // one per subpath, arcs flattened
  std::vector<StrokePoint> joints;              // the ends and corners of the lines, drawn round
};

// None when the text has no view box or no path it can read.
std::optional<Strokes> read_strokes(std::string_view svg);

}  // namespace onboarding
