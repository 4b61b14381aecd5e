// Animations drawn alone: a frame that only they asked for rebuilds them and nothing else, and
// shows what a whole frame at the same clock shows; anything else that changes draws every view.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "gui/lists.h"
#include "gui/test_platform.h"
#include "scene_quads.h"

using namespace std::chrono_literals;
using gui::px;

namespace {

struct Page {
  int renders = 0;
  int label = 0;
  std::function<gui::AnyElement()> extra;  // more in the tree, beside the spinner
  gui::AnyElement render(gui::Window&, gui::Context<Page>&);
};

// Twelve steps a turn, each a box of its own shade and place, over a box painted before it
// and under one painted after it.
gui::AnyElement spinner(bool alone) {
  gui::Animation a = gui::Animation(1s).repeating().at_frames_per_second(12);
  if (alone) a.drawn_alone();
  return gui::AnyElement(gui::with_animation("spin", std::move(a), [](float t) {
    const int step = int(std::lround(t * 12)) % 12;
    return gui::AnyElement(gui::div().size_full().child(
        gui::div().absolute().top(px(float(step))).left(px(2)).size(px(8)).bg(gui::rgb(0x101010 * uint32_t(step % 15 + 1)))));
  }));
}

gui::AnyElement Page::render(gui::Window&, gui::Context<Page>&) {
  ++renders;
  auto rows = gui::div().flex().flex_col();
  for (int i = 0; i < 40; ++i)
    rows.child(gui::div().flex_none().h(px(10)).bg(gui::rgb(0x203040 + uint32_t(i))).child(std::to_string(i + label)));
  auto root = gui::div().size_full().flex().flex_col().child(std::move(rows));
  root.child(gui::div().relative_().size(px(24)).bg(gui::rgb(0x0000ff))
                 .child(gui::div().absolute().top(px(0)).left(px(0)).size(px(24)).child(spinner(true)))
                 .child(gui::div().absolute().top(px(8)).left(px(0)).size(px(24)).bg(gui::rgba(0xff000080))));
  if (extra) root.child(extra());
  return root;
}

struct Fixture {
  gui::TestApp t;
  gui::Entity<Page> page;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::function<gui::AnyElement()> extra = {}) {
    page = t.app().new_entity<Page>([&](auto&) { return Page{0, 0, std::move(extra)}; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    t.run_until_parked();
  }
  int renders() { return page.read(t.app()).renders; }
  uint64_t frames() { return w->window().frame_count(); }
  void run_for(gui::Duration span) {
    for (gui::Duration d{}; d < span; d += 2ms) t.advance_clock(2ms);
  }
  // Runs the clock until the next frame is drawn.
  void next_frame() {
    const uint64_t n = frames();
    for (int i = 0; i < 100 && frames() == n; ++i) t.advance_clock(1ms);
  }
};

using gui::test::scene_quads;

TEST(AnimationAlone, ItsFramesRebuildNoViewAndShowWhatAWholeFrameShows) {
  Fixture f;
  const int renders = f.renders();
  const uint64_t frames = f.frames();
  f.run_for(1s);
  EXPECT_GE(f.frames() - frames, 11u) << "twelve steps a second";
  EXPECT_EQ(f.renders(), renders) << "no view was rendered for the spinner's steps";

  // Each step as a whole frame at the same clock draws it: the same boxes in the same order.
  for (int step = 0; step < 5; ++step) {
    f.next_frame();
    const auto alone = scene_quads(f.w->window().scene());
    f.w->window().refresh();
    f.w->window().draw();
    EXPECT_EQ(f.renders(), renders + step + 1);
    EXPECT_EQ(scene_quads(f.w->window().scene()), alone) << "step " << step;
  }
}

TEST(AnimationAlone, ANotifyRendersTheViewsAgain) {
  Fixture f;
  f.run_for(300ms);
  const int renders = f.renders();
  f.page.update(f.t.app(), [](Page& p, gui::Context<Page>& cx) {
    p.label = 100;
    cx.notify();
  });
  f.t.run_until_parked();
  EXPECT_EQ(f.renders(), renders + 1);
  EXPECT_TRUE(f.w->window().scene().size() > 40);
  // The spinner goes on alone after it.
  f.run_for(500ms);
  EXPECT_EQ(f.renders(), renders + 1);
}

TEST(AnimationAlone, WhatCannotBeDrawnAloneDrawsEveryFrameWhole) {
  struct Case {
    const char* name;
    std::function<gui::AnyElement()> extra;
  };
  const Case cases[] = {
      // Another animation that is not drawn alone asks for frames too.
      {"a plain animation beside it", [] {
         return gui::AnyElement(gui::with_animation("pulse", gui::Animation(900ms).repeating(), [](float t) {
           return gui::AnyElement(gui::div().size(px(10)).opacity(t));
         }));
       }},
      // One whose child listens to the pointer: its hitbox is the frame's.
      {"a child with a listener", [] {
         return gui::AnyElement(gui::with_animation("clickable", gui::Animation(1s).repeating().drawn_alone(), [](float t) {
           return gui::AnyElement(gui::div().id("clickable").size(px(10)).opacity(t).on_click(
               [](const gui::ClickEvent&, gui::Window&, gui::App&) {}));
         }));
       }},
  };
  for (const Case& c : cases) {
    Fixture f(c.extra);
    const int renders = f.renders();
    f.run_for(1s);
    EXPECT_GE(f.renders() - renders, 11) << c.name;
  }
}

}  // namespace
