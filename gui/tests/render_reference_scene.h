/*
 * Builds one fixed 320 × 200 picture: the background goes in first, then shapes, text, sprites and
 * paths, and the scene is finished before it is returned. Text is shaped by the caller's text
 * system and placed glyph by glyph, while the image is computed in memory. The caller must load
 * the Inter font and register the SVG as "icons/test.svg" before drawing, since the scene refers
 * to them by name. Moving or recolouring anything here changes the stored image and may break the
 * pixel checks.
 */
#pragma once
// A scene with every kind of primitive, drawn by the reference-image tests and the benchmark.
#include <cmath>
#include <memory>
#include <string>

#include "gui/image/image_cache.h"
#include "gui/scene.h"
#include "gui/text.h"

namespace gui::test {

inline const char* kTestSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><circle cx="8" cy="8" r="6" fill="none" stroke="black" stroke-width="2"/><rect x="7" y="4" width="2" height="8"/></svg>)";

// Places a shaped line's glyphs as sprites with their baseline at `origin` (device pixels).
inline void paint_line(Scene& scene, TextSystem& ts, const LineLayout& line, DevicePoint origin, Rgba color,
                       const ContentMask& mask, float scale = 1) {
  for (const auto& run : line.runs)
    for (const auto& g : run.glyphs) {
      float x = origin.x + g.position.x.value * scale, y = origin.y + g.position.y.value * scale;
      float fx = std::floor(x);
      // The fraction of x picks a glyph raster already shifted by that much: with 4 variants, x =
      // 14.6 would give floor(0.6 * 4) = 2. The vertical variant stays 0, as y is rounded down to
      // a whole pixel.
      RenderGlyphParams p{run.font, g.id, line.font_size.value, scale,
                          static_cast<uint8_t>(std::floor((x - fx) * kSubpixelVariantsX)), 0, g.is_emoji};
      Bounds<int> b = ts.glyph_raster_bounds(p);
      // A glyph without ink, such as a space, needs no sprite. Skipping it shifts nothing, because
      // each glyph carries its own position in the line.
      if (b.size.width <= 0) continue;
      // Uses `fx` and not `x`, because the fraction is already in the raster and would otherwise
      // count twice.
      DeviceBounds at{{fx + float(b.origin.x), std::floor(y) + float(b.origin.y)},
                      {float(b.size.width), float(b.size.height)}};
      if (g.is_emoji) {
        PolychromeSprite s;
        s.bounds = at;
        s.content_mask = mask;
        s.source = p;
        scene.insert(s);
      } else {
        MonochromeSprite s;
        s.bounds = at;
        s.content_mask = mask;
        s.color = color;
        s.source = p;
        scene.insert(s);
      }
    }
}

inline std::shared_ptr<const RenderImage> checker_image() {
  auto img = std::make_shared<RenderImage>();
  img->id = 424242;
  img->size = {8, 8};
  img->rgba.resize(8 * 8 * 4);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = &img->rgba[size_t(y * 8 + x) * 4];
      // Squares are 2 pixels wide: x = 3, y = 1 gives 1 + 0 = 1, a dark one. Drawn at 64 pixels,
      // that source pixel covers device pixel (254, 88), which the reference test probes.
      bool dark = ((x / 2) + (y / 2)) % 2;
      p[0] = dark ? 30 : 240;
      p[1] = dark ? 60 : 200;
      p[2] = dark ? 200 : 40;
      p[3] = 255;
    }
  return img;
}

// 320 × 200 device pixels on a light background.
inline Scene reference_scene(TextSystem& ts) {
  Scene scene;
  const ContentMask all{{{0, 0}, {320, 200}}};
  Quad bg;
  bg.bounds = {{0, 0}, {320, 200}};
  bg.content_mask = all;
  bg.background = Background::color({0.96f, 0.96f, 0.94f, 1});
  scene.insert(bg);

  Shadow shadow;
  // The card's size moved by (4, 6), and inserted before the card, so it shows past the right and
  // bottom edges.
  shadow.bounds = {{16, 18}, {80, 50}};
  shadow.corner_radii = Corners<float>::all(10);
  shadow.content_mask = all;
  shadow.color = {0, 0, 0, 0.5f};
  shadow.blur_radius = 8;
  scene.insert(shadow);

  Quad card;  // per-corner radii, per-side borders, gradient fill
  card.bounds = {{12, 12}, {80, 50}};
  card.content_mask = all;
  card.background.kind = Background::Kind::LinearGradient;
  card.background.angle = 90;
  card.background.stop_count = 2;
  card.background.stops[0] = {{0.95f, 0.3f, 0.2f, 1}, 0};
  card.background.stops[1] = {{0.2f, 0.4f, 0.95f, 1}, 1};
  card.border_widths = {2, 4, 6, 1};
  card.border_colors = {{0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.6f, 0.1f, 1}, {0.6f, 0.1f, 0.6f, 1}, {0.1f, 0.1f, 0.1f, 1}};
  card.corner_radii = {12, 0, 20, 4};
  scene.insert(card);

  Quad faded;  // opacity
  faded.bounds = {{110, 12}, {60, 50}};
  faded.content_mask = all;
  faded.background = Background::color({0.1f, 0.5f, 0.2f, 1});
  faded.corner_radii = Corners<float>::all(25);
  // Green over the background becomes (0.5 + 0.96) / 2 = 0.73, about 186 of 255.
  faded.opacity = 0.5f;
  scene.insert(faded);

  Quad clipped;  // content mask: only the left half of the quad shows
  clipped.bounds = {{190, 12}, {60, 50}};
  clipped.content_mask = {{{190, 0}, {30, 200}}};
  clipped.background = Background::color({0.9f, 0.6f, 0.1f, 1});
  scene.insert(clipped);

  FontId inter = ts.resolve_font({"Inter"});
  std::string text = "Hello, world \xF0\x9F\x98\x80";
  // The run length counts bytes: 13 for the ASCII part and 4 for the emoji.
  FontRun run{text.size(), inter};
  auto line = ts.shape_line(SharedString(text), px(18), std::span(&run, 1));
  paint_line(scene, ts, *line, {14, 100}, {0.1f, 0.1f, 0.15f, 1}, all);

  Underline u;
  u.bounds = {{14, 104}, {line->width.value - 24, 1.5f}};
  u.content_mask = all;
  u.color = {0.1f, 0.1f, 0.15f, 1};
  scene.insert(u);
  Underline wavy;
  wavy.bounds = {{14, 116}, {120, 1.5f}};
  wavy.content_mask = all;
  wavy.color = {0.9f, 0.1f, 0.1f, 1};
  wavy.wavy = true;
  scene.insert(wavy);
  Underline strike;
  // Sits 6 pixels above the baseline at 100, so the same primitive strikes through the letters.
  strike.bounds = {{14, 94}, {40, 1.5f}};
  strike.content_mask = all;
  strike.color = {0.1f, 0.3f, 0.9f, 1};
  scene.insert(strike);

  MonochromeSprite icon;  // a tinted SVG icon
  icon.bounds = {{180, 80}, {32, 32}};
  icon.content_mask = all;
  icon.color = {0.8f, 0.1f, 0.4f, 1};
  icon.source = SvgKey{"icons/test.svg", {32, 32}};
  scene.insert(icon);

  PolychromeSprite image;  // an image with rounded corners
  image.bounds = {{230, 80}, {64, 64}};
  image.content_mask = all;
  image.corner_radii = Corners<float>::all(16);
  image.source = checker_image();
  scene.insert(image);
  // Copied to keep the source and mask; the corners are then reset, so rounding and greyscale are
  // tested apart.
  PolychromeSprite grey = image;
  grey.bounds = {{260, 150}, {40, 40}};
  grey.corner_radii = {};
  grey.grayscale = true;
  scene.insert(grey);

  Path tri;  // filled
  tri.contours = {{{20, 190}, {60, 140}, {100, 190}}};
  tri.content_mask = all;
  tri.color = {0.2f, 0.5f, 0.9f, 1};
  scene.insert(tri);
  Path dashed;  // stroked with dashes
  dashed.mode = Path::Mode::Stroke;
  dashed.contours = {{{120, 180}, {160, 140}, {220, 180}}};
  dashed.stroke_width = 3;
  // The pattern repeats every 12 pixels. The first segment is about 56.6 long, so the fifth dash
  // ends at 56 and the corner falls in a gap.
  dashed.dashes = {8, 4};
  dashed.content_mask = all;
  dashed.color = {0.2f, 0.2f, 0.2f, 1};
  scene.insert(dashed);

  scene.finish();
  return scene;
}

}  // namespace gui::test
