#include "gui/color.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {
float hue_to_rgb(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}
}  // namespace

Rgba Hsla::to_rgba() const {
  if (s <= 0) return {l, l, l, a};
  float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  float p = 2 * l - q;
  float hh = h - std::floor(h);
  return {hue_to_rgb(p, q, hh + 1.0f / 3), hue_to_rgb(p, q, hh), hue_to_rgb(p, q, hh - 1.0f / 3), a};
}

Hsla Hsla::from_rgba(Rgba c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float l = (mx + mn) / 2;
  if (mx == mn) return {0, 0, l, c.a};
  float d = mx - mn;
  float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h;
  if (mx == c.r)
    h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
  else if (mx == c.g)
    h = (c.b - c.r) / d + 2;
  else
    h = (c.r - c.g) / d + 4;
  return {h / 6, s, l, c.a};
}

Hsla Hsla::blend(Hsla over) const {
  if (over.a >= 1) return over;
  if (over.a <= 0) return *this;
  Rgba b = to_rgba(), o = over.to_rgba();
  float a = o.a + b.a * (1 - o.a);
  if (a <= 0) return transparent();
  auto mix = [&](float oc, float bc) { return (oc * o.a + bc * b.a * (1 - o.a)) / a; };
  return from_rgba({mix(o.r, b.r), mix(o.g, b.g), mix(o.b, b.b), a});
}

Hsla rgb(uint32_t hex) {
  return Hsla::from_rgba({((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f,
                          (hex & 0xff) / 255.0f, 1});
}

Hsla rgba(uint32_t hex) {
  return Hsla::from_rgba({((hex >> 24) & 0xff) / 255.0f, ((hex >> 16) & 0xff) / 255.0f,
                          ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f});
}

}  // namespace gui
