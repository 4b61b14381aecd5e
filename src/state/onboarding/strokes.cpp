/*
 * Turns an SVG's path data into polylines that can be drawn as strokes, along with the joints
 * where segments meet or lines end. `read_strokes` takes the view box and stroke width, then hands
 * the data of one path after another to `read_path`, which pulls commands and numbers from a
 * `Reader` and flattens arcs into points. The paths add to one result. Anything not understood
 * makes the whole read fail, so a caller does not get half a drawing.
 */
#include "state/onboarding/strokes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace onboarding {

namespace {

constexpr float kPi = 3.14159265358979f;

// The value of attribute `name` of the first element that has one, from `from` on.
std::optional<std::string_view> attribute(std::string_view svg, std::string_view name, std::size_t from = 0) {
  // The leading blank keeps a name from matching the tail of a longer one: "d" is not found in
  // `id="`, nor "width" in `stroke-width="`. The value must stand in double quotes, and the result
  // points into `svg`.
  const std::string key = " " + std::string(name) + "=\"";
  std::size_t at = svg.find(key, from);
  if (at == std::string_view::npos) return std::nullopt;
  at += key.size();
  std::size_t end = svg.find('"', at);
  if (end == std::string_view::npos) return std::nullopt;
  return svg.substr(at, end - at);
}

// Numbers of path data and attributes: separated by blanks or commas, or by a sign or a second dot.
class Reader {
 public:
  // Keeps a view, so the text must outlive the reader.
  explicit Reader(std::string_view text) : s_(text) {}
  void skip() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  bool at_number() {
    skip();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Takes the longest run that can be one number, then converts it: "10-5" gives 10 and -5,
  // "1.5.5" gives 1.5 and .5. After a failure the position has already moved, so the caller must
  // not try to read the same place again.
  std::optional<float> number() {
    if (!at_number()) return std::nullopt;
    std::size_t start = i_;
    if (s_[i_] == '-' || s_[i_] == '+') ++i_;
    bool dot = false;
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        ++i_;
      } else if (c == '.' && !dot) {
        dot = true;
        ++i_;
      } else if ((c == 'e' || c == 'E') && i_ + 1 < s_.size()) {
        ++i_;
        if (s_[i_] == '-' || s_[i_] == '+') ++i_;
      } else {
        break;
      }
    }
    std::string text(s_.substr(start, i_ - start));
    // std::from_chars accepts a minus sign but no plus.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    float v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole run must convert, which turns down a lone "-" or ".".
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
  }
  // An arc's flag: one digit, which may stand right against the next number.
  std::optional<bool> flag() {
    // `number` would swallow neighbouring digits: in "0110" the two flags are 0 and 1, and the
    // number after them is 10.
    skip();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return std::nullopt;
    return s_[i_++] == '1';
  }
  // Leaves the position at a number when no letter follows, which is how `read_path` notices a
  // repeated command.
  std::optional<char> command() {
    skip();
    if (i_ >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[i_]))) return std::nullopt;
    return s_[i_++];
  }
  bool done() {
    skip();
    return i_ >= s_.size();
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Appends the points of an elliptical arc from `p0` to `p1` (without p0), by the SVG rules of
// endpoint arcs: radii scaled up when too small, the centre picked by the two flags.
void arc(std::vector<StrokePoint>& out, StrokePoint p0, float rx, float ry, float rotation_deg, bool large, bool sweep,
         StrokePoint p1) {
  rx = std::abs(rx);
  ry = std::abs(ry);
  // A zero radius or equal end points leave no ellipse to compute, and the divisions below would
  // fail; one straight step to `p1` replaces it.
  if (rx == 0 || ry == 0 || (p0.x == p1.x && p0.y == p1.y)) {
    out.push_back(p1);
    return;
  }
  const float phi = rotation_deg * kPi / 180;
  const float c = std::cos(phi), s = std::sin(phi);
  const float dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
  // Half the chord, turned into the ellipse's own axes.
  const float x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  // Above 1 the ellipse cannot span the chord. With radius 5 and end points 20 apart lambda is 4,
  // so both radii double to 10 and just reach.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // Rounding can bring `num` slightly below zero, above all after the radii were scaled up; the
  // root would then be NaN.
  float k = den > 0 ? std::sqrt(std::max(0.0f, num / den)) : 0;
  if (large == sweep) k = -k;
  const float cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
  const float cx = c * cx1 - s * cy1 + (p0.x + p1.x) / 2, cy = s * cx1 + c * cy1 + (p0.y + p1.y) / 2;
  auto angle = [](float ux, float uy, float vx, float vy) {
    float a = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  const float t0 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  float dt = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // atan2 gives the short way round, from -180° to 180°. A full turn is added or taken so that the
  // direction follows `sweep`: -90° with sweep set becomes 270°.
  if (!sweep && dt > 0) dt -= 2 * kPi;
  if (sweep && dt < 0) dt += 2 * kPi;
  // About one point every 10 degrees: smooth at the sizes a wordmark is drawn.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(dt) / (kPi / 18))));
  for (int i = 1; i <= steps; ++i) {
    const float t = t0 + dt * static_cast<float>(i) / static_cast<float>(steps);
    const float ex = rx * std::cos(t), ey = ry * std::sin(t);
    // The last point is `p1` itself, not the computed one, so rounding leaves no gap before the
    // next segment.
    out.push_back(i == steps ? p1 : StrokePoint{c * ex - s * ey + cx, s * ex + c * ey + cy});
  }
}

// Reads one path's data into `out`; false when it holds something this reader does not know.
bool read_path(std::string_view d, Strokes& out) {
  Reader r(d);
  StrokePoint at{}, start{};
  // Points into `out.lines`, which may move its elements when it grows; `begin` therefore calls
  // `finish`, which clears this, before it adds a line.
  std::vector<StrokePoint>* line = nullptr;
  // Ends the current line. A lone move-to leaves a single point and is dropped; otherwise both
  // ends become joints, even where a segment has already added the same point.
  auto finish = [&] {
    if (line && line->size() > 1) {
      out.joints.push_back(line->front());
      out.joints.push_back(line->back());
    } else if (line) {
      out.lines.pop_back();
    }
    line = nullptr;
  };
  auto begin = [&](StrokePoint p) {
    finish();
    out.lines.emplace_back();
    line = &out.lines.back();
    line->push_back(p);
    start = at = p;
  };
  char cmd = 0;
  while (!r.done()) {
    // A missing letter repeats the last command, so "L 1 2 3 4" draws two segments.
    if (auto c = r.command()) cmd = *c;
    else if (!cmd) return false;  // numbers before any command
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    switch (std::toupper(static_cast<unsigned char>(cmd))) {
      case 'M': {
        auto x = r.number(), y = r.number();
        if (!x || !y) return false;
        begin(rel ? StrokePoint{at.x + *x, at.y + *y} : StrokePoint{*x, *y});
        cmd = rel ? 'l' : 'L';  // further pairs are line-tos
        break;
      }
      case 'L': {
        auto x = r.number(), y = r.number();
        if (!x || !y || !line) return false;
        at = rel ? StrokePoint{at.x + *x, at.y + *y} : StrokePoint{*x, *y};
        line->push_back(at);
        out.joints.push_back(at);
        break;
      }
      case 'H': {
        auto x = r.number();
        if (!x || !line) return false;
        at.x = rel ? at.x + *x : *x;
        line->push_back(at);
        out.joints.push_back(at);
        break;
      }
      case 'V': {
        auto y = r.number();
        if (!y || !line) return false;
        at.y = rel ? at.y + *y : *y;
        line->push_back(at);
        out.joints.push_back(at);
        break;
      }
      case 'A': {
        auto rx = r.number(), ry = r.number(), rot = r.number();
        auto large = r.flag(), sweep = r.flag();
        auto x = r.number(), y = r.number();
        if (!rx || !ry || !rot || !large || !sweep || !x || !y || !line) return false;
        StrokePoint to = rel ? StrokePoint{at.x + *x, at.y + *y} : StrokePoint{*x, *y};
        // Only the arc's points are added, no joint: flattening is meant to look smooth, and the
        // ends of the line get theirs in `finish`.
        arc(*line, at, *rx, *ry, *rot, *large, *sweep, to);
        at = to;
        break;
      }
      case 'Z': {
        if (line) {
          line->push_back(start);
          at = start;
        }
        // Z takes no numbers, so repeating it for a digit that follows would never advance and
        // loop forever; with 0 that input fails instead.
        cmd = 0;
        break;
      }
      // Curve commands such as C and Q end here.
      default: return false;
    }
  }
  finish();
  return true;
}

}  // namespace

std::optional<Strokes> read_strokes(std::string_view svg) {
  Strokes out;
  auto box = attribute(svg, "viewBox");
  if (!box) return std::nullopt;
  Reader b(*box);
  auto x = b.number(), y = b.number(), w = b.number(), h = b.number();
  // All four numbers must be there, and an empty box is refused.
  if (!x || !y || !w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  out.x = *x;
  out.y = *y;
  out.width = *w;
  out.height = *h;
  // The first stroke width found counts for the whole drawing; a missing or non-positive one
  // leaves the default of `Strokes`.
  if (auto sw = attribute(svg, "stroke-width"))
    if (auto v = Reader(*sw).number(); v && *v > 0) out.stroke_width = *v;
  for (std::size_t from = 0;;) {
    std::size_t at = svg.find("<path", from);
    if (at == std::string_view::npos) break;
    auto d = attribute(svg, "d", at);
    if (!d || !read_path(*d, out)) return std::nullopt;
    from = at + 5;
  }
  // Paths made of bare move-tos leave no line, which counts as a failure too.
  if (out.lines.empty()) return std::nullopt;
  return out;
}

}  // namespace onboarding
