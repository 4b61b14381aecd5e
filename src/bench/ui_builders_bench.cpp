// One frame of a sidebar-like column made of the shared builders: 300 tree rows with status dots,
// chips and pill buttons, built, laid out and painted on the test platform.

#include <benchmark/benchmark.h>

#include "gui/test_platform.h"
#include "kit/kit.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace {

struct Column {
  gui::AnyElement render(gui::Window&, gui::Context<Column>&) {
    const auto& p = ui::pal();
    auto col = gui::div().size_full().flex().flex_col().overflow_hidden();
    for (int i = 0; i < 300; ++i) {
      std::string n = std::to_string(i);
      col.child(ui::tree_row(gui::SharedString("row-" + n), ui::truncated_label(gui::SharedString("space " + n)), uint32_t(i % 4),
                             ui::TreeIcon{uint8_t(i % 3), p.fg_subtle, "space"})
                    .child(ui::status_dot(uint8_t(i % 3), 9))
                    .child(ui::chip_text({}, "main"))
                    .child(ui::button(gui::SharedString("open-" + n), "open", "Open", ui::ButtonStyle::Ghost)));
    }
    return col;
  }
};

void BM_SidebarColumnFrame(benchmark::State& state) {
  gui::TestApp t;
  kit::init(t.app());
  auto view = t.app().new_entity<Column>([](auto&) { return Column{}; });
  gui::WindowOptions o;
  o.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(360), gui::px(9000)}};
  auto w = t.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); }, o);
  for (auto _ : state) {
    w.window().refresh();
    w.draw();
    benchmark::DoNotOptimize(w.scene().size());
  }
}
BENCHMARK(BM_SidebarColumnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

