// Drawing a 1440 × 900 frame of text and quads with the GLES renderer, headless on SDL's offscreen
// driver (llvmpipe on machines without a GPU). Glyphs are in the atlas after the first frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "gui/platform_sdl/sdl_platform.h"
#include "gui/render/gl_renderer.h"
#include "gui/text/freetype_text_system.h"

namespace {

// Places quads and glyph sprites by hand, with no elements or layout. ts has to be the text system
// the renderer was created with, since the sprites carry its font ids. The scene comes back
// already finished.
gui::Scene text_and_quads(gui::TextSystem& ts, int rows) {
  gui::Scene scene;
  const gui::ContentMask all{{{0, 0}, {1440, 900}}};
  gui::Quad bg;
  bg.bounds = {{0, 0}, {1440, 900}};
  bg.content_mask = all;
  bg.background = gui::Background::color({0.1f, 0.1f, 0.12f, 1});
  scene.insert(bg);
  gui::FontId inter = ts.resolve_font({"Inter"});
  for (int r = 0; r < rows; ++r) {
    // Rows are 22 px apart and chips 20 px high, which leaves a 2 px gap. The last of 40 rows
    // starts at 4 + 39 * 22 = 862 and still ends inside the 900 px frame.
    float y = 4 + float(r) * 22;
    // A row: a rounded, bordered chip, a highlight and a line of text.
    gui::Quad chip;
    chip.bounds = {{8, y}, {1424, 20}};
    chip.content_mask = all;
    chip.background = gui::Background::color({0.16f, 0.16f, 0.2f, 1});
    chip.corner_radii = gui::Corners<float>::all(6);
    chip.border_widths = gui::Edges<float>::all(1);
    chip.border_colors = gui::Edges<gui::Rgba>::all({0.3f, 0.3f, 0.36f, 1});
    scene.insert(chip);
    gui::Quad dot;
    dot.bounds = {{14, y + 6}, {8, 8}};
    dot.content_mask = all;
    dot.background = gui::Background::color({0.2f, 0.8f, 0.4f, 1});
    dot.corner_radii = gui::Corners<float>::all(4);
    scene.insert(dot);
    std::string text = "Row " + std::to_string(r) +
                       ": the agent edited src/views/pages/pull_request.cpp and ran the tests; 214 passed, 0 failed, "
                       "3 skipped in 12.4 s — next: review the diff and push the branch";
    // The run's length counts bytes, so it covers the whole text although the dash takes three of
    // them.
    gui::FontRun run{text.size(), inter};
    auto line = ts.shape_line(gui::SharedString(text), gui::px(13), std::span(&run, 1));
    for (const auto& sr : line->runs)
      for (const auto& g : sr.glyphs) {
        // Splits the glyph's position into a whole pixel and a quarter-pixel step from 0 to 3: x =
        // 41.6 gives fx = 41 and 0.6 * 4 cut to 2.
        float x = 30 + g.position.x.value, fx = std::floor(x);
        gui::RenderGlyphParams p{sr.font, g.id, 13, 1, static_cast<uint8_t>((x - fx) * 4), 0, false};
        gui::Bounds<int> b = ts.glyph_raster_bounds(p);
        if (b.size.width <= 0) continue;
        gui::MonochromeSprite s;
        // Starts from fx, not x, because the fraction is already in the glyph's raster parameters;
        // y + 15 is the baseline.
        s.bounds = {{fx + float(b.origin.x), y + 15 + float(b.origin.y)}, {float(b.size.width), float(b.size.height)}};
        s.content_mask = all;
        s.color = {0.9f, 0.9f, 0.92f, 1};
        s.source = p;
        scene.insert(s);
      }
  }
  scene.finish();
  return scene;
}

void BM_DrawFrame1440x900(benchmark::State& state) {
  auto platform = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  if (!platform) {
    // Returns right after marking the error, so the loop never runs without a platform; the two
    // checks below do the same.
    state.SkipWithError(platform.error().message.c_str());
    return;
  }
  std::ifstream in("/usr/share/fonts/opentype/inter/Inter-Regular.otf", std::ios::binary);
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  (void)(*platform)->fonts().add_fonts({bytes});
  gui::WindowOptions o;
  o.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1440), gui::px(900)}};
  auto window = (*platform)->open_window(o);
  if (!window) {
    state.SkipWithError(window.error().message.c_str());
    return;
  }
  auto renderer = gui::GlRenderer::create((*platform)->text_system());
  if (!renderer) {
    state.SkipWithError(renderer.error().message.c_str());
    return;
  }
  gui::Scene scene = text_and_quads((*platform)->text_system(), 40);
  (*renderer)->draw(scene, {1440, 900}, {0, 0, 0, 1}, false);  // fills the glyph atlas
  (*renderer)->finish();
  const bool spinner = state.range(0) != 0;
  int turn = 0;
  for (auto _ : state) {
    if (spinner) {
      // An animation frame: a 12 px mark turns, nothing else changes.
      state.PauseTiming();
      // Built again on every pass but outside the timed part, so only draw and finish are
      // measured. The text and quads equal those of scene, which leaves the arc as the only
      // difference between frames.
      gui::Scene frame = text_and_quads((*platform)->text_system(), 40);
      gui::Path arc;
      arc.mode = gui::Path::Mode::Stroke;
      arc.stroke_width = 1.5f;
      arc.content_mask = {{{0, 0}, {1440, 900}}};
      arc.color = {1, 1, 1, 1};
      std::vector<gui::DevicePoint> pts;
      for (int i = 0; i <= 24; ++i) {
        // The arc starts 24 degrees further each frame and is back where it began after 15. Its
        // points run over 24 / 32 of a circle, and the open quarter is what makes the turning
        // show.
        const float a = 6.2831853f * (float(turn % 15) / 15.0f + float(i) / 32.0f);
        pts.push_back({30 + 4.5f * std::cos(a), 300 + 4.5f * std::sin(a)});
      }
      arc.contours = {pts};
      frame.insert(arc);
      // Needed a second time because the arc went in after text_and_quads had finished the scene.
      frame.finish();
      ++turn;
      state.ResumeTiming();
      (*renderer)->draw(frame, {1440, 900}, {0, 0, 0, 1}, false);
    } else {
      (*renderer)->redraw_whole();
      (*renderer)->draw(scene, {1440, 900}, {0, 0, 0, 1}, false);
    }
    (*renderer)->finish();
  }
  // Counts the scene without the arc in both modes.
  state.counters["primitives"] = double(scene.size());
  state.counters["draw_calls"] = double((*renderer)->last_frame_stats().draw_calls);
  state.counters["drawn_pixels"] = double((*renderer)->last_damage().area({1440, 900}));
}
// 0: whole frames; 1: animation frames, where only a turning mark's tiles are drawn.
BENCHMARK(BM_DrawFrame1440x900)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
