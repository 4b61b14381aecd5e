// Shaping and laying out 10,000 lines of mixed text: warm (every line in the layout cache, as in a
// frame whose text did not change) and cold (every line shaped).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/text/freetype_text_system.h"

namespace {

// Reads the whole file as raw bytes; one that cannot be opened gives an empty vector, not an
// error.
std::shared_ptr<const std::vector<uint8_t>> file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Made on the first call and shared by both benchmarks, so the fonts are loaded once. Its layout
// cache and shape_count carry over from one benchmark to the next, which is why each takes the
// difference from a starting count.
gui::FreeTypeTextSystem& text_system() {
  static gui::FreeTypeTextSystem* ts = [] {
    auto* t = new gui::FreeTypeTextSystem();
    (void)t->add_fonts({file("/usr/share/fonts/opentype/inter/Inter-Regular.otf"),
                        file("/usr/share/fonts/opentype/inter/Inter-Bold.otf")});
    (void)t->add_fonts_as({file("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf")},
                          "JetBrainsMono Nerd Font");
    return t;
  }();
  return *ts;
}

// Lines of prose, code, accents and emoji, each different.
std::vector<gui::SharedString> mixed_lines(size_t n) {
  const char* parts[] = {"The agent finished the build of ", "fn main() { println!(\"{}\", x); } // ",
                         "Déjà vu: naïve café résumé ", "Deploy \xF0\x9F\x9A\x80 done \xE2\x9C\x85 ",
                         "src/views/block_editor/rich_field.cpp:1203 ", "warning: unused variable `y` "};
  std::vector<gui::SharedString> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The pairs of parts repeat after 36 lines, and the number at the end keeps each line
    // different: i = 13 joins parts[1], parts[2] and "#13".
    std::string s = parts[i % 6];
    s += parts[(i / 6) % 6];
    s += "#" + std::to_string(i);
    out.emplace_back(std::move(s));
  }
  return out;
}

void layout_all(gui::FreeTypeTextSystem& ts, const std::vector<gui::SharedString>& lines, float size,
                gui::FontId regular, gui::FontId bold, gui::FontId mono) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& text = lines[i];
    // Two runs: a bold or monospace prefix and regular text.
    size_t split = std::min<size_t>(text.size(), 8);
    gui::FontRun runs[2] = {{split, i % 3 == 0 ? mono : bold}, {text.size() - split, regular}};
    auto line = ts.shape_line(text, gui::px(size), runs);
    benchmark::DoNotOptimize(ts.wrap_line(*line, gui::px(240)));
  }
}

void BM_LayoutWarm(benchmark::State& state) {
  auto& ts = text_system();
  auto lines = mixed_lines(10000);
  auto regular = ts.resolve_font({"Inter"});
  auto bold = ts.resolve_font({"Inter", gui::FontWeight::Bold});
  auto mono = ts.resolve_font({"JetBrainsMono Nerd Font"});
  // Untimed pass that fills the cache with the same text, size and fonts the loop asks for.
  layout_all(ts, lines, 14, regular, bold, mono);
  ts.end_frame();
  // Read after the warm-up, so shaped_per_frame leaves out its shaping and stays near zero while
  // the cache serves the lines.
  uint64_t before = ts.shape_count();
  for (auto _ : state) {
    layout_all(ts, lines, 14, regular, bold, mono);
    ts.end_frame();
  }
  state.counters["shaped_per_frame"] = double(ts.shape_count() - before) / double(state.iterations());
  state.counters["lines"] = 10000;
}
BENCHMARK(BM_LayoutWarm)->Unit(benchmark::kMillisecond);

void BM_LayoutCold(benchmark::State& state) {
  auto& ts = text_system();
  auto lines = mixed_lines(10000);
  auto regular = ts.resolve_font({"Inter"});
  auto bold = ts.resolve_font({"Inter", gui::FontWeight::Bold});
  auto mono = ts.resolve_font({"JetBrainsMono Nerd Font"});
  // The loop adds 0.25 before its first pass, so the five passes use 15.25 to 16.25. None of these
  // is the 14 of the warm benchmark, whose lines share the cache.
  float size = 15;
  uint64_t before = ts.shape_count();
  for (auto _ : state) {
    size += 0.25f;  // a new size: nothing is in the cache
    layout_all(ts, lines, size, regular, bold, mono);
    ts.end_frame();
  }
  state.counters["shaped_per_frame"] = double(ts.shape_count() - before) / double(state.iterations());
}
BENCHMARK(BM_LayoutCold)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
