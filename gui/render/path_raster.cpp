#include "gui/render/path_raster.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// Accumulates signed area per pixel; a prefix sum along each row then gives the winding-weighted
// coverage. Each row remembers the columns it touched: a thin stroke across a wide box covers a few
// pixels of each row, and only those are summed. The area buffer is kept per thread and cleared
// where it was touched, so a path costs what it covers rather than its box.
class Accumulator {
 public:
  Accumulator(int w, int h) : w_(w), h_(h), lo_(size_t(h), w + 2), hi_(size_t(h), -1) {
    const size_t n = size_t(w + 2) * size_t(h);
    // A huge mask (a shape far larger than any window) gets a buffer of its own, so that the
    // thread does not hold its size for good.
    std::vector<float>& a = n > kKept ? own_ : scratch();
    if (a.size() < n) a.assign(n, 0.0f);
    acc_ = a.data();
  }
  ~Accumulator() {
    for (int y = 0; y < h_; ++y)
      if (hi_[size_t(y)] >= lo_[size_t(y)])
        std::fill(row(y) + lo_[size_t(y)], row(y) + hi_[size_t(y)] + 1, 0.0f);
  }
  Accumulator(const Accumulator&) = delete;
  Accumulator& operator=(const Accumulator&) = delete;

  void line(DevicePoint p0, DevicePoint p1) {
    if (std::fabs(p0.y - p1.y) < 1e-6f) return;
    float dir = 1;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1;
    }
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    const int row_end = std::min(h_, static_cast<int>(std::ceil(p1.y)));
    int y = std::max(0, static_cast<int>(std::floor(p0.y)));
    float x = p0.x + (float(y) > p0.y ? (float(y) - p0.y) * dxdy : 0);
    const float maxx = float(w_);
    for (; y < row_end; ++y) {
      const float top = std::max(float(y), p0.y), bottom = std::min(float(y + 1), p1.y);
      const float dy = bottom - top;
      if (dy <= 0) continue;
      const float xnext = x + dxdy * dy;
      const float d = dy * dir;
      float xa = std::clamp(std::min(x, xnext), 0.0f, maxx), xb = std::clamp(std::max(x, xnext), 0.0f, maxx);
      float* row = this->row(y);
      const float xa_floor = std::floor(xa);
      const int xai = static_cast<int>(xa_floor);
      const int xbi = static_cast<int>(std::ceil(xb));
      lo_[size_t(y)] = std::min(lo_[size_t(y)], xai);
      hi_[size_t(y)] = std::max(hi_[size_t(y)], std::max(xbi, xai + 1));
      if (xbi <= xai + 1) {
        // Within one pixel column: split by the mean x.
        const float xm = 0.5f * (xa + xb) - xa_floor;
        row[xai] += d * (1 - xm);
        row[xai + 1] += d * xm;
      } else {
        const float s = 1.0f / (xb - xa);
        const float xaf = xa - xa_floor;
        const float a0 = 0.5f * s * (1 - xaf) * (1 - xaf);
        const float xbf = xb - float(xbi) + 1;
        const float am = 0.5f * s * xbf * xbf;
        row[xai] += d * a0;
        if (xbi == xai + 2) {
          row[xai + 1] += d * (1 - a0 - am);
        } else {
          const float a1 = s * (1.5f - xaf);
          row[xai + 1] += d * (a1 - a0);
          for (int xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += d * s;
          const float a2 = a1 + float(xbi - xai - 3) * s;
          row[xbi - 1] += d * (1 - a2 - am);
        }
        row[xbi] += d * am;
      }
      x = xnext;
    }
  }

  void contour(const std::vector<DevicePoint>& pts, DevicePoint origin) {
    if (pts.size() < 2) return;
    for (size_t i = 0; i < pts.size(); ++i) {
      DevicePoint a = pts[i] - origin, b = pts[(i + 1) % pts.size()] - origin;
      line(a, b);
    }
  }

  // The covered runs of each row and their bytes; a stretch of 32 or more uncovered pixels (the
  // inside of a curve that crosses a row twice) splits a run.
  void spans(PathSpans& out) const {
    out.row_first.assign(size_t(h_) + 1, 0);
    std::vector<uint8_t> line;
    for (int y = 0; y < h_; ++y) {
      out.row_first[size_t(y)] = static_cast<uint32_t>(out.runs.size());
      const int lo = lo_[size_t(y)];
      if (hi_[size_t(y)] < lo || lo >= w_) continue;
      // Past the last touched column the sum stays what it was: zero for a closed outline, the
      // whole row's coverage where the outline was cut at the right.
      const float* r = row(y);
      float sum = 0;
      const int last = std::min(hi_[size_t(y)], w_ - 1);
      line.clear();
      for (int x = lo; x <= last; ++x) {
        sum += r[x];
        line.push_back(cover(sum));
      }
      if (const uint8_t rest = cover(sum); rest && last + 1 < w_) line.insert(line.end(), size_t(w_ - last - 1), rest);
      constexpr int kGap = 32;
      const int n = static_cast<int>(line.size());
      int x = 0;
      while (x < n) {
        while (x < n && !line[size_t(x)]) ++x;
        if (x == n) break;
        int end = x + 1, zeros = 0;
        for (int k = x + 1; k < n && zeros < kGap; ++k) {
          if (line[size_t(k)]) end = k + 1, zeros = 0;
          else ++zeros;
        }
        out.runs.push_back({lo + x, lo + end, static_cast<uint32_t>(out.coverage.size())});
        out.coverage.insert(out.coverage.end(), line.begin() + x, line.begin() + end);
        x = end;
      }
    }
    out.row_first[size_t(h_)] = static_cast<uint32_t>(out.runs.size());
  }

 private:
  static uint8_t cover(float sum) { return static_cast<uint8_t>(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f); }
  static std::vector<float>& scratch() {
    thread_local std::vector<float> s;
    return s;
  }
  float* row(int y) const { return acc_ + size_t(y) * size_t(w_ + 2); }
  static constexpr size_t kKept = size_t(4) << 20;  // floats: a 2048 × 2048 box
  int w_, h_;
  std::vector<float> own_;
  float* acc_;
  std::vector<int> lo_, hi_;
};

float signed_area(const std::vector<DevicePoint>& pts) {
  float a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& p = pts[i];
    const auto& q = pts[(i + 1) % pts.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// A stroke as outlines of one orientation (so overlaps add up instead of cancelling): a rectangle
// per segment and a disc at every inner joint.
void stroke_outlines(const std::vector<DevicePoint>& line, bool closed, float width,
                     std::vector<std::vector<DevicePoint>>& out) {
  const float h = width / 2;
  const size_t n = line.size();
  if (n < 2) return;
  const size_t segments = closed ? n : n - 1;
  auto add = [&](std::vector<DevicePoint> poly) {
    if (signed_area(poly) > 0) std::reverse(poly.begin(), poly.end());
    out.push_back(std::move(poly));
  };
  for (size_t i = 0; i < segments; ++i) {
    DevicePoint p = line[i], q = line[(i + 1) % n];
    float dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
    if (len < 1e-6f) continue;
    DevicePoint nrm{-dy / len * h, dx / len * h};
    add({{p.x + nrm.x, p.y + nrm.y}, {q.x + nrm.x, q.y + nrm.y}, {q.x - nrm.x, q.y - nrm.y}, {p.x - nrm.x, p.y - nrm.y}});
  }
  const int steps = std::clamp(static_cast<int>(h * 2), 8, 32);
  for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    std::vector<DevicePoint> disc;
    for (int k = 0; k < steps; ++k) {
      float t = float(k) / float(steps) * 6.2831853f;
      disc.push_back({line[i].x + h * std::cos(t), line[i].y + h * std::sin(t)});
    }
    add(std::move(disc));
  }
}

}  // namespace

std::vector<std::vector<DevicePoint>> dash_polyline(const std::vector<DevicePoint>& points, bool closed,
                                                    const std::vector<float>& dashes, float offset) {
  std::vector<std::vector<DevicePoint>> out;
  float period = 0;
  for (float d : dashes) period += std::max(0.0f, d);
  std::vector<DevicePoint> pts = points;
  if (closed && !pts.empty()) pts.push_back(pts.front());
  if (dashes.empty() || period <= 0) {
    out.push_back(pts);
    return out;
  }
  // Position in the pattern: index of the current dash and the length left in it.
  size_t di = 0;
  float pos = std::fmod(offset, period);
  if (pos < 0) pos += period;
  while (pos >= dashes[di]) {
    pos -= std::max(0.0f, dashes[di]);
    di = (di + 1) % dashes.size();
  }
  float left = dashes[di] - pos;
  bool on = di % 2 == 0;
  std::vector<DevicePoint> current;
  if (on && !pts.empty()) current.push_back(pts.front());
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    DevicePoint a = pts[i], b = pts[i + 1];
    float len = std::hypot(b.x - a.x, b.y - a.y), t = 0;
    while (len - t > left) {
      t += left;
      DevicePoint p{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
      if (on) {
        current.push_back(p);
        out.push_back(std::move(current));
        current.clear();
      } else {
        current = {p};
      }
      on = !on;
      di = (di + 1) % dashes.size();
      left = std::max(0.0f, dashes[di]);
      if (left == 0 && dashes[(di + 1) % dashes.size()] <= 0) break;  // degenerate pattern
    }
    left -= len - t;
    if (on) current.push_back(b);
  }
  if (on && current.size() >= 2) out.push_back(std::move(current));
  return out;
}

PathSpans rasterize_path_spans(const Path& path, const DeviceBounds& clip) {
  PathSpans mask;
  std::vector<std::vector<DevicePoint>> outlines;
  if (path.mode == Path::Mode::Fill) {
    outlines = path.contours;
  } else {
    for (const auto& c : path.contours)
      for (const auto& piece : dash_polyline(c, path.closed, path.dashes, path.dash_offset))
        stroke_outlines(piece, false, path.stroke_width, outlines);
  }
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  for (const auto& c : outlines)
    for (const auto& p : c) l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
  if (l > r) return mask;
  l = std::max(l, clip.left());
  t = std::max(t, clip.top());
  r = std::min(r, clip.right());
  b = std::min(b, clip.bottom());
  if (l >= r || t >= b) return mask;
  const int x0 = static_cast<int>(std::floor(l)), y0 = static_cast<int>(std::floor(t));
  const int w = static_cast<int>(std::ceil(r)) - x0, h = static_cast<int>(std::ceil(b)) - y0;
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > 64u * 1024 * 1024) return mask;
  Accumulator acc(w, h);
  // Points outside the mask still count: the accumulator clamps x into the mask, so area left of it
  // lands in column 0, and rows outside are skipped.
  for (const auto& c : outlines) acc.contour(c, {float(x0), float(y0)});
  mask.bounds = {{x0, y0}, {w, h}};
  acc.spans(mask);
  return mask;
}

PathMask rasterize_path(const Path& path, const DeviceBounds& clip) {
  const PathSpans s = rasterize_path_spans(path, clip);
  PathMask mask;
  mask.bounds = s.bounds;
  if (s.bounds.size.width <= 0 || s.bounds.size.height <= 0) return mask;
  const size_t w = size_t(s.bounds.size.width);
  mask.coverage.assign(w * size_t(s.bounds.size.height), 0);
  for (size_t y = 0; y + 1 < s.row_first.size(); ++y)
    for (uint32_t k = s.row_first[y]; k < s.row_first[y + 1]; ++k) {
      const auto& run = s.runs[k];
      std::copy_n(s.coverage.begin() + std::ptrdiff_t(run.offset), run.x1 - run.x0, mask.coverage.begin() + std::ptrdiff_t(y * w + size_t(run.x0)));
    }
  return mask;
}

}  // namespace gui
