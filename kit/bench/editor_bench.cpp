// Typing into and scrolling a 5 MB file in the code editor: each iteration is the edit (or the
// scroll) plus the frame that lays out and paints the visible rows.
#include <benchmark/benchmark.h>

#include "gui/test_platform.h"
#include "kit/text_editor.h"

namespace {

std::string five_megabytes() {
  std::string text;
  text.reserve(5u << 20);
  for (int i = 0; text.size() < (5u << 20); ++i)
    text += "    let value_" + std::to_string(i) + " = compute(alpha, beta, gamma) + " + std::to_string(i * 7) + ";\n";
  return text;
}

struct Fixture {
  gui::TestApp t;
  gui::Entity<kit::TextEditor> editor;
  std::optional<gui::TestWindow> w;
  Fixture() : editor((kit::init_text_input(t.app()), kit::TextEditor::make(t.app(), kit::EditorOptions::code_editor()))) {
    static const std::string text = five_megabytes();
    t.app().update([&](gui::App& cx) { editor.update(cx, [&](kit::TextEditor& e, auto& c) { e.set_text(text, c); }); });
    auto e = editor;
    w.emplace(t.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }));
    w->window().focus(editor.read(t.app()).focus_handle());
    // The caret in the middle of the file.
    t.app().update([&](gui::App& cx) {
      editor.update(cx, [&](kit::TextEditor& ed, auto& c) {
        std::size_t mid = ed.rope().line_start(ed.rope().line_count() / 2);
        ed.select(mid, mid, c);
      });
    });
    t.run_until_parked();
    w->draw();
  }
};

void BM_TypeIntoFiveMegabytes(benchmark::State& state) {
  Fixture f;
  auto* h = f.t.platform().windows[0]->input_handler;
  int n = 0;
  for (auto _ : state) {
    f.t.app().update([&](gui::App&) { h->replace_text_in_range(std::nullopt, (++n % 40) ? "x" : "\n"); });
    f.w->draw();
  }
  state.counters["bytes"] = double(f.editor.read(f.t.app()).rope().size());
}
BENCHMARK(BM_TypeIntoFiveMegabytes)->Unit(benchmark::kMicrosecond);

void BM_ScrollFiveMegabytes(benchmark::State& state) {
  Fixture f;
  auto& w = f.w->window();
  auto at = w.viewport_size();
  int n = 0;
  for (auto _ : state) {
    float dy = (++n / 200) % 2 ? 3.0f : -3.0f;
    w.dispatch_input(gui::ScrollWheelEvent{{at.width / 2, at.height / 2}, gui::ScrollDelta::of_lines(0, dy), {}, gui::TouchPhase::Moved});
    f.w->draw();
  }
}
BENCHMARK(BM_ScrollFiveMegabytes)->Unit(benchmark::kMicrosecond);

}  // namespace
