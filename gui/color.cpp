/*
 * Converts colours between HSLA and RGBA and computes blends and contrast. Blending and contrast
 * work on RGBA channels, so HSLA inputs are converted first and a colour result is converted back.
 * Contrast first flattens the foreground onto an opaque background, then compares luminances.
 */
#include "gui/color.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {
float hue_to_rgb(float p, float q, float t) {
  // One wrap each way is enough: to_rgba passes a hue in 0..1 shifted by at most a third.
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
  // Keeps only the fraction, so hues may run past a full turn: 1.25 becomes 0.25 and -0.25 becomes
  // 0.75.
  float hh = h - std::floor(h);
  return {hue_to_rgb(p, q, hh + 1.0f / 3), hue_to_rgb(p, q, hh), hue_to_rgb(p, q, hh - 1.0f / 3), a};
}

Hsla Hsla::from_rgba(Rgba c) {
  float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  float l = (mx + mn) / 2;
  // Greys have no hue, and the divisions by d below would be by zero.
  if (mx == mn) return {0, 0, l, c.a};
  float d = mx - mn;
  float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  float h;
  // h counts sixths of a turn here. Adding 6 keeps it positive between magenta and red: (1, 0,
  // 0.5) gives -0.5 + 6 = 5.5, a hue of about 0.917.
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
  // Each channel is weighted by its alpha, then divided by the combined alpha because Rgba is not
  // premultiplied.
  auto mix = [&](float oc, float bc) { return (oc * o.a + bc * b.a * (1 - o.a)) / a; };
  return from_rgba({mix(o.r, b.r), mix(o.g, b.g), mix(o.b, b.b), a});
}

namespace {
float luminance(Rgba c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
Rgba over(Rgba fg, Rgba bg) {
  auto m = [&](float f, float b) { return f * fg.a + b * (1 - fg.a); };
  return {m(fg.r, bg.r), m(fg.g, bg.g), m(fg.b, bg.b), 1};
}
float ratio_of(Rgba fg, Rgba bg) {
  float a = luminance(over(fg, bg)) + 0.05f, b = luminance(bg) + 0.05f;
  return a > b ? a / b : b / a;
}
}  // namespace

float contrast_ratio(Hsla fg, Hsla bg) { return ratio_of(fg.to_rgba(), bg.alpha(1).to_rgba()); }

Hsla with_min_contrast(Hsla fg, Hsla bg, float ratio) {
  Rgba f = fg.to_rgba(), b = bg.alpha(1).to_rgba();
  f = over(f, b);  // an opaque colour that looks the same on this background
  if (ratio_of(f, b) >= ratio) return fg;
  // Towards the end that can reach the ratio: black on light backgrounds, white on dark ones.
  float end = luminance(b) > 0.18f ? 0.0f : 1.0f;
  auto at = [&](float t) { return Rgba{f.r + (end - f.r) * t, f.g + (end - f.g) * t, f.b + (end - f.b) * t, 1}; };
  // Bisects the mix towards `end`. hi moves only to mixes that meet the ratio, so the result errs
  // on the readable side; if none does, it stays close to 1 and yields `end` itself.
  float lo = 0, hi = 1;
  for (int i = 0; i < 20; ++i) {
    float mid = (lo + hi) / 2;
    (ratio_of(at(mid), b) >= ratio ? hi : lo) = mid;
  }
  return Hsla::from_rgba(at(hi));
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
