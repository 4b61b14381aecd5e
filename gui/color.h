#pragma once
// Colours: HSLA for styles (easy to lighten, fade and mix), RGBA (straight alpha, sRGB) for the scene.
#include <cstdint>

namespace gui {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // 0..1, not premultiplied
  constexpr bool operator==(const Rgba&) const = default;
};

struct Hsla {
  float h = 0;  // hue, 0..1 (a full turn)
  float s = 0;  // saturation, 0..1
  float l = 0;  // lightness, 0..1
  float a = 0;  // alpha, 0..1
  constexpr bool operator==(const Hsla&) const = default;

  Rgba to_rgba() const;
  static Hsla from_rgba(Rgba c);

  bool is_transparent() const { return a <= 0; }
  // This colour with its alpha multiplied by `factor`.
  constexpr Hsla opacity(float factor) const { return {h, s, l, a * factor}; }
  constexpr Hsla alpha(float new_alpha) const { return {h, s, l, new_alpha}; }
  // Paints `over` on top of this colour (source-over).
  Hsla blend(Hsla over) const;
};

constexpr Hsla hsla(float h, float s, float l, float a) { return {h, s, l, a}; }

// The contrast of `fg` painted over an opaque `bg`, as the WCAG ratio (1 to 21).
float contrast_ratio(Hsla fg, Hsla bg);
// `fg`, moved towards black or white (whichever stands further from `bg`) just far enough that
// it meets `ratio` against `bg`; `fg` itself when it already does.
Hsla with_min_contrast(Hsla fg, Hsla bg, float ratio);
// 0xRRGGBB, opaque.
Hsla rgb(uint32_t hex);
// 0xRRGGBBAA.
Hsla rgba(uint32_t hex);
constexpr Hsla transparent() { return {0, 0, 0, 0}; }
constexpr Hsla black() { return {0, 0, 0, 1}; }
constexpr Hsla white() { return {0, 0, 1, 1}; }

}  // namespace gui
