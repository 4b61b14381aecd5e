// Frame scheduling: a still window asks for no frame; animations ask for frames at their own rate
// on the window's one frame clock; reduced motion stops them; the frame meter names the askers.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "gui/lists.h"
#include "gui/test_platform.h"

using namespace std::chrono_literals;
using gui::px;

namespace {

// A view whose content is whatever the test's build function returns, so one type serves many
// tests.
struct Tree {
  std::function<gui::AnyElement(gui::Window&, gui::Context<Tree>&)> build;
  gui::AnyElement render(gui::Window& w, gui::Context<Tree>& cx) { return build(w, cx); }
};

// Opens a window on a Tree and lets the first frame settle, so what a test counts afterwards comes
// from its own steps. The window's root callback uses the fixture's view through this.
struct Fixture {
  gui::TestApp t;
  gui::Entity<Tree> view;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::Context<Tree>&)> build) {
    view = t.app().new_entity<Tree>([&](auto&) { return Tree{std::move(build)}; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(view); }));
    t.run_until_parked();
  }
  gui::TestPlatformWindow& platform_window() { return static_cast<gui::TestPlatformWindow&>(w->window().platform_window()); }
  // Runs the clock for `span` in small steps, drawing what asks for a frame as the platform
  // would; the frame times drawn.
  std::vector<gui::Instant> run_for(gui::Duration span, gui::Duration step = 2ms) {
    std::vector<gui::Instant> drawn;
    const uint64_t before = w->window().frame_count();
    uint64_t seen = before;
    for (gui::Duration d{}; d < span; d += step) {
      t.advance_clock(step);
      if (w->window().frame_count() != seen) {
        seen = w->window().frame_count();
        drawn.push_back(w->window().frame_time());
      }
    }
    return drawn;
  }
};

// A looping animation whose opacity runs from 0.5 to 1 as t goes from 0 to 1. With fps left at 0,
// the animation keeps its default rate.
gui::AnyElement spinner(gui::SharedString id, gui::Duration turn, int fps = 0) {
  gui::Animation a = gui::Animation(turn).repeating();
  if (fps) a.at_frames_per_second(fps);
  return gui::AnyElement(gui::with_animation(id, std::move(a), [id](float t) {
    return gui::AnyElement(gui::div().id(id).size(px(12)).opacity(0.5f + t / 2));
  }));
}

TEST(FrameSchedule, AStillWindowAsksForNoFrame) {
  int renders = 0;
  Fixture f([&](gui::Window&, auto&) {
    ++renders;
    return gui::AnyElement(gui::div().id("still").size_full().child("Nothing moves here"));
  });
  const int drawn = f.platform_window().frames_drawn, built = renders;
  // Cleared after the opening frame, so a request made during the five seconds below would show.
  f.platform_window().frame_requested = false;
  auto frames = f.run_for(5s, 16ms);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(f.platform_window().frames_drawn, drawn);
  EXPECT_EQ(renders, built);
  EXPECT_FALSE(f.platform_window().frame_requested) << "no frame was asked of the platform";
  EXPECT_FALSE(f.w->window().next_animation_frame());
}

TEST(FrameSchedule, ASpinnerAsksOnlyForItsOwnRate) {
  Fixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size_full().child(spinner("spin", 900ms)));
  });
  // Two seconds at fifteen a second make thirty frames; the bounds leave one either way for where
  // the run starts within a period.
  auto frames = f.run_for(2s);
  // Fifteen a second, each on the frame clock's ticks of four sixtieths.
  EXPECT_GE(frames.size(), 29u);
  EXPECT_LE(frames.size(), 31u);
  // The clock moves in 2 ms steps, so a frame due on a tick may be drawn up to one step late. The
  // remainder after whole periods must therefore stay under 2 ms.
  const auto period = 4 * gui::Window::kFrameTick.count();
  for (gui::Instant at : frames) EXPECT_LT(at.time_since_epoch().count() % period, gui::Duration(2ms).count()) << "off the frame clock";
  // The loop has not ended, so a further frame must still be due.
  ASSERT_TRUE(f.w->window().next_animation_frame());

  // Asking for its own rate.
  Fixture g([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size_full().child(spinner("spin", 900ms, 30)));
  });
  auto faster = g.run_for(1s);
  EXPECT_GE(faster.size(), 29u);
  EXPECT_LE(faster.size(), 31u);
}

TEST(FrameSchedule, AnimationsOfAWindowShareTheirFrames) {
  // If the loops each drew their own frames, one second would take 15 + 15 + 30 = 60. Sharing the
  // clock keeps it at about the 30 of the fastest one, although the turns differ in length.
  Fixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size_full().flex().child(spinner("a", 900ms)).child(spinner("b", 1400ms))
                               .child(spinner("c", 600ms, 30)));
  });
  auto frames = f.run_for(1s);
  // The fifteen-a-second loops land on every other frame of the thirty-a-second one.
  EXPECT_GE(frames.size(), 29u);
  EXPECT_LE(frames.size(), 31u);
}

TEST(FrameSchedule, ATransitionTakesEveryFrameThenStops) {
  Fixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::with_animation("fade", gui::Animation(200ms), [](float t) {
      return gui::AnyElement(gui::div().id("fade").size(px(10)).opacity(t));
    }));
  });
  // 200 ms in steps of 16 ms is 12.5 steps, which gives the bounds of 12 to 14 frames. The rest of
  // the second must add none.
  auto frames = f.run_for(1s, 16ms);
  EXPECT_GE(frames.size(), 12u);  // every step of the 200 ms
  EXPECT_LE(frames.size(), 14u);
  // The transition does not repeat, so a second run draws nothing.
  EXPECT_TRUE(f.run_for(1s, 16ms).empty());
}

TEST(FrameSchedule, ReducedMotionStopsThem) {
  // Holds each t the animation was built with, to tell a moving frame from the still one.
  std::vector<float> seen;
  Fixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::with_animation("pulse", gui::Animation(900ms).repeating(), [&](float t) {
      seen.push_back(t);
      return gui::AnyElement(gui::div().id("pulse").size(px(10)).opacity(t));
    }));
  });
  EXPECT_FALSE(f.run_for(500ms).empty());
  // Drops the values from the moving phase, so what is checked below was built after the setting
  // changed.
  seen.clear();
  f.t.app().set_reduced_motion(true);
  f.t.run_until_parked();
  EXPECT_TRUE(f.run_for(2s).empty());
  EXPECT_FALSE(f.w->window().next_animation_frame());
  ASSERT_FALSE(seen.empty()) << "the change drew the still frame";
  // Under reduced motion the element is still built, but at t = 0, the start of the animation.
  for (float t : seen) EXPECT_EQ(t, 0.0f);
  f.t.app().set_reduced_motion(false);
  f.t.run_until_parked();
  EXPECT_FALSE(f.run_for(500ms).empty()) << "moving again";
}

TEST(FrameSchedule, TheMeterNamesWhatAskedForEachFrame) {
  gui::TestApp t;
  // Turned on before the window opens; the count of the opening frames is then taken and discarded
  // below, so the next one covers just the steps that follow.
  t.app().set_frame_meter(true);
  struct Page {
    int n = 0;
    gui::AnyElement render(gui::Window&, gui::Context<Page>&) {
      return gui::AnyElement(gui::div().size_full().child(spinner("sidebar-mark", 900ms)).child(std::to_string(n)));
    }
  };
  auto page = t.app().new_entity<Page>([](auto&) { return Page{}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(page); });
  t.run_until_parked();
  w.window().take_frame_meter_count();
  // Within the meter's first second (it hands the count over each second).
  for (int i = 0; i < 450; ++i) t.advance_clock(2ms);
  page.update(t.app(), [](Page& p, gui::Context<Page>& cx) {
    ++p.n;
    cx.notify();
  });
  t.run_until_parked();
  const auto count = w.window().take_frame_meter_count();
  EXPECT_GE(count.frames, 13u);  // 900 ms at fifteen a second, and the notify's
  EXPECT_LE(count.frames, 15u);
  // An animation's cause is the word "animation" followed by its element id.
  ASSERT_TRUE(count.causes.count("animation sidebar-mark"));
  EXPECT_GE(count.causes.at("animation sidebar-mark"), 13u);
  bool notified = false;
  // Looks for a cause that starts with "notify" and contains the type name, without fixing how the
  // rest of the text is spelled.
  for (auto& [cause, n] : count.causes) notified |= cause.find("notify") == 0 && cause.find("Page") != std::string::npos;
  EXPECT_TRUE(notified) << "the page's notify is named by its type";
}

TEST(FrameSchedule, AWindowDrawsAgainWhenAnEntityItsFrameReadChanges) {
  // A plain state object, not a view: read by the frame, never declared as a dependency.
  struct Store {
    int n = 0;
  };
  gui::TestApp t;
  auto store = t.app().new_entity<Store>([](auto&) { return Store{}; });
  // The build function captures reading and shown by reference, so changing reading decides what
  // the next frame reads.
  bool reading = true;
  std::string shown;
  struct Page {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> build;
    gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) { return build(w, cx); }
  };
  auto page = t.app().new_entity<Page>([&](auto&) {
    return Page{[&](gui::Window&, gui::App& cx) {
      shown = reading ? std::to_string(store.read(cx).n) : "-";
      return gui::AnyElement(gui::div().size_full().child(gui::SharedString(shown)));
    }};
  });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(page); });
  t.run_until_parked();
  // Notifies the store alone. The page is not told, so a redraw can come just from the window
  // having recorded the read.
  const auto bump = [&] {
    store.update(t.app(), [](Store& s, gui::Context<Store>& cx) {
      ++s.n;
      cx.notify();
    });
    t.run_until_parked();
  };
  bump();
  EXPECT_EQ(shown, "1");
  // Once a frame no longer reads it, its changes ask for no frame.
  reading = false;
  // The last frame drawn did read the store, so a fresh one is needed to replace that record;
  // notifying the page brings it about.
  page.update(t.app(), [](Page&, gui::Context<Page>& cx) { cx.notify(); });
  t.run_until_parked();
  const uint64_t frames = w.window().frame_count();
  bump();
  EXPECT_EQ(w.window().frame_count(), frames);
}

TEST(FrameSchedule, AWindowDrawsAgainWhenAGlobalItsFrameReadChanges) {
  // A global no view observes: read by the frame alone.
  struct Count {
    int n = 0;
  };
  // The control: set like Count, but not read by the page's build function.
  struct Other {
    int n = 0;
  };
  gui::TestApp t;
  // Set before the window opens, because the first frame already reads Count.
  t.app().set_global(Count{});
  t.app().set_global(Other{});
  std::string shown;
  struct Page {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> build;
    gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) { return build(w, cx); }
  };
  auto page = t.app().new_entity<Page>([&](auto&) {
    return Page{[&](gui::Window&, gui::App& cx) {
      shown = std::to_string(cx.global<Count>().n);
      return gui::AnyElement(gui::div().size_full().child(gui::SharedString(shown)));
    }};
  });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(page); });
  t.run_until_parked();
  // No notify is called here; the update itself has to reach the window that read the global.
  t.app().update_global<Count>([](Count& c, gui::App&) { c.n = 7; });
  t.run_until_parked();
  EXPECT_EQ(shown, "7");
  // A global the frame never read asks for no frame.
  const uint64_t frames = w.window().frame_count();
  t.app().update_global<Other>([](Other& o, gui::App&) { ++o.n; });
  t.run_until_parked();
  EXPECT_EQ(w.window().frame_count(), frames);
}

}  // namespace
