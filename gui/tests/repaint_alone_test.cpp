// A view's repaintable part: `Context::repaint` draws it alone, in its last bounds, showing what a
// whole frame shows, and leaves the animations' clock alone; a part that cannot be kept, or a
// notify, draws every view.
#include <gtest/gtest.h>

#include <chrono>

#include "gui/lists.h"
#include "gui/test_platform.h"
#include "scene_quads.h"

using namespace std::chrono_literals;
using gui::px;

namespace {

struct Page {
  int renders = 0;
  int value = 0;
  bool listens = false;   // the part's element takes clicks: it cannot be kept
  bool overflows = false;  // the part paints past its bounds: it cannot be kept
  bool spinner = false;
  gui::AnyElement render(gui::Window&, gui::Context<Page>&);
};

gui::AnyElement Page::render(gui::Window&, gui::Context<Page>& cx) {
  ++renders;
  auto rows = gui::div().flex().flex_col();
  for (int i = 0; i < 30; ++i) rows.child(gui::div().flex_none().h(px(10)).bg(gui::rgb(0x203040 + uint32_t(i))).child(std::to_string(i)));
  auto self = cx.weak_entity();
  const bool listens = this->listens, overflows = this->overflows;
  auto part = gui::repaintable(cx.entity_id(), [self, listens, overflows] {
    auto grid = gui::canvas({}, [self, overflows](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& app) {
                  const int v = self.upgrade()->read(app).value;
                  // A cell per unit of the value, the last one brighter; one that overflows reaches left of the part.
                  for (int i = 0; i <= v % 8; ++i)
                    w.paint_quad({{b.origin.x + px(float(i * 12)) - (overflows ? px(30) : px(0)), b.origin.y + px(4)}, {px(10), px(12)}}, {},
                                 gui::rgb(i == v % 8 ? 0xf0f0f0 : 0x808080), {}, gui::transparent());
                })
                    .size_full();
    if (!listens) return gui::AnyElement(std::move(grid));
    return gui::AnyElement(gui::div().id("listens").size_full().on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {}).child(std::move(grid)));
  });
  auto root = gui::div().size_full().flex().flex_col().child(std::move(rows));
  // The part sits on a backdrop, under a half-clear box painted after it.
  root.child(gui::div().relative_().w(px(200)).h(px(24)).bg(gui::rgb(0x0000ff))
                 .child(gui::div().absolute().top(px(0)).left(px(40)).w(px(120)).h(px(24)).child(std::move(part)))
                 .child(gui::div().absolute().top(px(8)).left(px(60)).size(px(20)).bg(gui::rgba(0xff000080))));
  if (spinner)
    root.child(gui::div().size(px(24)).child(gui::with_animation("spin", gui::Animation(1s).repeating().at_frames_per_second(12).drawn_alone(), [](float t) {
      return gui::AnyElement(gui::div().size_full().bg(gui::rgb(0x010101 * uint32_t(t * 200))));
    })));
  return root;
}

struct Fixture {
  gui::TestApp t;
  gui::Entity<Page> page;
  std::optional<gui::TestWindow> w;
  explicit Fixture(Page init = {}) {
    page = t.app().new_entity<Page>([&](auto&) { return init; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    t.run_until_parked();
  }
  int renders() { return page.read(t.app()).renders; }
  uint64_t frames() { return w->window().frame_count(); }
  void set_value(int v, bool notify = false) {
    page.update(t.app(), [&](Page& p, gui::Context<Page>& cx) {
      p.value = v;
      if (notify) cx.notify();
      else cx.repaint();
    });
    t.run_until_parked();
  }
};

using gui::test::scene_quads;

TEST(RepaintAlone, APartRepaintedAloneRendersNoViewAndShowsWhatAWholeFrameShows) {
  Fixture f;
  for (int v : {1, 2, 5, 0, 7}) {
    const int renders = f.renders();
    const uint64_t frames = f.frames();
    f.set_value(v);
    EXPECT_EQ(f.frames(), frames + 1) << "a frame for the repaint, value " << v;
    EXPECT_EQ(f.renders(), renders) << "no view rendered for it, value " << v;
    const auto alone = scene_quads(f.w->window().scene());
    // The same value drawn as a whole frame: the same quads, in the same order.
    f.w->window().refresh();
    f.w->window().draw();
    EXPECT_EQ(scene_quads(f.w->window().scene()), alone) << "value " << v;
  }
  // A notify renders the views, and the part is kept again after it.
  const int before = f.renders();
  f.set_value(3, true);
  EXPECT_EQ(f.renders(), before + 1);
  f.set_value(4);
  EXPECT_EQ(f.renders(), before + 1);
}

TEST(RepaintAlone, APartThatCannotBeKeptDrawsTheWholeWindow) {
  struct Case {
    const char* name;
    Page init;
  };
  const Case cases[] = {
      {"a part with a listener", Page{0, 0, true, false, false}},
      {"a part that paints past its bounds", Page{0, 0, false, true, false}},
  };
  for (const Case& c : cases) {
    Fixture f(c.init);
    const int renders = f.renders();
    f.set_value(2);
    EXPECT_EQ(f.renders(), renders + 1) << c.name;
    const auto drawn = scene_quads(f.w->window().scene());
    f.w->window().refresh();
    f.w->window().draw();
    EXPECT_EQ(scene_quads(f.w->window().scene()), drawn) << c.name;
  }
}

TEST(RepaintAlone, RepaintsBetweenAnAnimationsFramesLeaveItRunning) {
  Fixture f(Page{0, 0, false, false, true});
  for (gui::Duration d{}; d < 200ms; d += 2ms) f.t.advance_clock(2ms);
  const int renders = f.renders();
  // Repaints at twice the spinner's rate, then none: the spinner keeps its twelve steps a second.
  for (int i = 0; i < 12; ++i) {
    f.set_value(i);
    for (gui::Duration d{}; d < 40ms; d += 2ms) f.t.advance_clock(2ms);
  }
  const uint64_t frames = f.frames();
  for (gui::Duration d{}; d < 1s; d += 2ms) f.t.advance_clock(2ms);
  EXPECT_GE(f.frames() - frames, 11u) << "the spinner still steps alone";
  EXPECT_EQ(f.renders(), renders);
}

}  // namespace
