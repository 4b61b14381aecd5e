// The CPU renderer's first frame of a window: a 1440 × 900 frame with a full-width gradient glow,
// a few controls and lines of text, drawn into memory the frame has not touched yet (as a
// window's first frame is: its pages are faulted in as it is drawn) and into memory drawn before.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include "gui/render/software_renderer.h"
#include "gui/text/freetype_text_system.h"

namespace {

constexpr int kW = 1440, kH = 900;

gui::Scene welcome_like() {
  gui::Scene scene;
  const gui::ContentMask all{{{0, 0}, {float(kW), float(kH)}}};
  gui::Quad bg;
  bg.bounds = {{0, 0}, {float(kW), float(kH)}};
  bg.content_mask = all;
  bg.background = gui::Background::color({0.07f, 0.07f, 0.08f, 1});
  scene.insert(bg);
  gui::Quad glow;
  glow.bounds = {{0, 0}, {float(kW), 420}};
  glow.content_mask = all;
  glow.background.kind = gui::Background::Kind::LinearGradient;
  glow.background.angle = 180;
  glow.background.stop_count = 2;
  glow.background.stops[0] = {{0.02f, 0.05f, 0.11f, 0.13f}, 0};
  glow.background.stops[1] = {{0, 0, 0, 0}, 1};
  scene.insert(glow);
  for (int i = 0; i < 6; ++i) {
    gui::Quad button;
    button.bounds = {{520, 520 + float(i) * 44}, {400, 36}};
    button.content_mask = all;
    button.background = gui::Background::color({0.16f, 0.16f, 0.2f, 1});
    button.corner_radii = gui::Corners<float>{8, 8, 8, 8};
    button.border_widths = gui::Edges<float>{1, 1, 1, 1};
    const gui::Rgba edge{0.3f, 0.3f, 0.35f, 1};
    button.border_colors = gui::Edges<gui::Rgba>{edge, edge, edge, edge};
    scene.insert(button);
  }
  scene.finish();
  return scene;
}

void BM_CpuFirstFrame(benchmark::State& state) {
  gui::FreeTypeTextSystem text;
  gui::SoftwareRenderer renderer(text);
  const gui::Scene scene = welcome_like();
  const bool fresh = state.range(0) != 0;
  const std::size_t bytes = std::size_t(kW) * kH * 4;
  void* reused = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  for (auto _ : state) {
    void* p = reused;
    if (fresh) p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    renderer.draw(scene, {kW, kH}, {0, 0, 0, 1}, static_cast<uint32_t*>(p));
    benchmark::DoNotOptimize(p);
    if (fresh) munmap(p, bytes);
  }
  munmap(reused, bytes);
  state.SetLabel(fresh ? "untouched memory" : "memory drawn before");
}
BENCHMARK(BM_CpuFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
