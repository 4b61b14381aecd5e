#include <gtest/gtest.h>

#include <chrono>

#include "gui/test_platform.h"
#include "../support/ui_fixture.h"
#include "kit/kit.h"
#include "views/menu/menu.h"

namespace {

using namespace std::chrono_literals;
using gui::px;
using menu::CorridorOutcome;
using menu::MenuEntry;

gui::Bounds<gui::Pixels> rect(float x, float y, float w, float h) { return {{px(x), px(y)}, {px(w), px(h)}}; }
gui::Point<gui::Pixels> pt(float x, float y) { return {px(x), px(y)}; }

// ---- geometry

TEST(SubmenuGeometry, TheChildOpensRightWhenItFitsElseLeftFourPixelsAboveTheRow) {
  struct Case {
    float row_right;
    bool to_right;
    float x;
  };
  // A 1280 px window: 12 + 320 + 8 = 340 px are needed right of the row.
  for (const Case& c : {Case{880, true, 892}, Case{940, true, 952}, Case{941, false, 688}, Case{980, false, 688}}) {
    auto row = rect(700, 200, c.row_right - 700, 30);
    auto placed = menu::child_placement(row, px(1280));
    EXPECT_EQ(placed.to_right, c.to_right) << c.row_right;
    EXPECT_EQ(placed.at.x, px(c.x)) << c.row_right;
    EXPECT_EQ(placed.at.y, px(196));
  }
}

TEST(SubmenuGeometry, TheZoneIsTheRowTheChildAndTheBandBetween) {
  const auto row = rect(100, 100, 200, 30);            // right edge 300
  const auto right_child = rect(312, 96, 320, 200);    // left edge 312, bottom 296
  const auto left_child = rect(-232, 96, 320, 200);    // right edge 88
  struct Case {
    const char* what;
    gui::Bounds<gui::Pixels> child;
    gui::Point<gui::Pixels> p;
    bool in;
  };
  const Case cases[] = {
      {"on the row", right_child, pt(150, 110), true},
      {"row's right edge, in the band", right_child, pt(300, 110), true},
      {"band, low beside the child", right_child, pt(305, 296), true},
      {"below the band", right_child, pt(305, 297), false},
      {"child's left edge", right_child, pt(312, 97), true},
      {"child's right edge is outside", right_child, pt(632, 150), false},
      {"away from the child", right_child, pt(90, 110), false},
      {"band of a child on the left", left_child, pt(95, 200), true},
      {"right of the row with the child left", left_child, pt(305, 110), false},
  };
  for (const auto& c : cases) EXPECT_EQ(menu::in_submenu_zone(row, c.child, c.p), c.in) << c.what;
  EXPECT_EQ(menu::facing_edge(row, right_child), px(312));
  EXPECT_EQ(menu::facing_edge(row, left_child), px(88));
}

TEST(SubmenuGeometry, TheSafeTriangleKeepsProgressAndTimesOutWithoutIt) {
  const auto row = rect(100, 100, 200, 30);
  const auto child = rect(312, 96, 320, 200);  // the triangle: apex, (312, 90), (312, 302)
  menu::Corridor start{true, pt(300, 115), 12, 0};
  struct Case {
    const char* what;
    gui::Point<gui::Pixels> p;
    float t;
    CorridorOutcome outcome;
    float best;
  };
  const Case cases[] = {
      {"inside the child", pt(320, 150), 10, CorridorOutcome::ReachedChild, 12},
      {"back on the row", pt(200, 110), 10, CorridorOutcome::BackOnRow, 12},
      {"outside the triangle", pt(305, 60), 10, CorridorOutcome::Left, 12},
      {"closer by a pixel or more", pt(305, 120), 200, CorridorOutcome::Keep, 7},
      {"closer by less than a pixel", pt(300.5f, 115), 349, CorridorOutcome::Keep, 12},
      {"no progress for 350 ms", pt(300.5f, 115), 350, CorridorOutcome::Stalled, 12},
      {"on the facing edge, above the child", pt(312, 90.5f), 10, CorridorOutcome::Keep, 0},
  };
  for (const auto& c : cases) {
    auto [outcome, updated] = menu::safe_triangle(start, c.p, c.t, row, child);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(updated.best_distance, c.best) << c.what;
  }
  // Progress moves the time of the best distance on, so the stall is counted from there.
  auto [o1, c1] = menu::safe_triangle(start, pt(306, 118), 300, row, child);
  EXPECT_EQ(o1, CorridorOutcome::Keep);
  EXPECT_EQ(c1.best_time, 300);
  EXPECT_EQ(menu::safe_triangle(c1, pt(306, 118), 649, row, child).first, CorridorOutcome::Keep);
  EXPECT_EQ(menu::safe_triangle(c1, pt(306, 118), 650, row, child).first, CorridorOutcome::Stalled);
}

// ---- timing, on a real menu with the test clock

struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) { return gui::div().size_full().p(px(20)).child(body(w, cx.app())); }
};

struct Fixture {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  std::vector<std::string> log;
  Fixture() {
    kit::init_text_input(t.app());
    kit::init_menus(t.app());
    auto page = t.app().new_entity<Page>([this](auto&) {
      return Page{[this](gui::Window&, gui::App& cx) {
        return kit::context_menu(cx, "target", gui::div().id("target").w(px(200)).h(px(40)),
                                 menu::factory([this](gui::Window&, gui::App&) { return entries(); }));
      }};
    });
    w.emplace(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    w->draw();
    w->simulate_click("target", gui::MouseButton::Right);
    w->draw();
    t.advance_clock(1s);  // no fresh pointer sample
  }
  std::vector<MenuEntry> entries() {
    auto note = [this](std::string s) {
      return [this, s](const gui::ClickEvent&, gui::Window&, gui::App&) { log.push_back(s); };
    };
    std::vector<MenuEntry> v;
    auto alpha = MenuEntry::item("Alpha").submenu({MenuEntry::item("One").click(note("one")),
                                                  MenuEntry::item(gui::SharedString(std::string(80, 'x'))).click(note("long"))});
    alpha.key = "o w";
    v.push_back(std::move(alpha));
    v.push_back(MenuEntry::item("Beta").submenu({MenuEntry::item("Three").click(note("three"))}));
    v.push_back(MenuEntry::item("Plain"));
    return v;
  }
  void move(gui::Point<gui::Pixels> p) {
    w->simulate_mouse_move(p);
    t.run_until_parked();
    w->draw();
  }
  void wait(gui::Duration d) {
    t.advance_clock(d);
    t.run_until_parked();
    w->draw();
  }
  gui::Bounds<gui::Pixels> row(std::string_view label) { return *w->bounds_of("menu-row-" + std::string(label)); }
  bool shows(std::string_view label) { return w->bounds_of("menu-row-" + std::string(label)).has_value(); }
};

TEST(Submenu, AFirstEntryOpensAtOnceAndAPassingPointerWaitsAHundredMilliseconds) {
  Fixture f;
  f.move(f.row("Alpha").center());
  EXPECT_TRUE(f.shows("One"));
  // The child sits right of the row, 4 px above it, and its rows are at most 300 px wide.
  auto child = *f.w->bounds_of("submenu-child");
  EXPECT_EQ(child.left(), f.row("Alpha").right() + px(12) - px(0));
  EXPECT_LE(child.size.width, px(320));
  EXPECT_LE(f.row(std::string(80, 'x')).size.width, px(300));

  // Down onto Beta at once: too fast, so Beta waits; Alpha closes as the pointer left its zone.
  f.move(f.row("Beta").center());
  EXPECT_FALSE(f.shows("One"));
  EXPECT_FALSE(f.shows("Three"));
  f.wait(99ms);
  EXPECT_FALSE(f.shows("Three"));
  f.wait(1ms);
  EXPECT_TRUE(f.shows("Three"));

  // Passing over Alpha on the way to Plain opens nothing.
  f.wait(1s);
  f.move(f.row("Plain").center());
  f.wait(1s);
  f.move(f.row("Alpha").center());
  f.move(f.row("Plain").center());  // left within the 100 ms
  f.wait(200ms);
  EXPECT_FALSE(f.shows("One"));
}

TEST(Submenu, TheCorridorKeepsTheChildWhileThePointerGainsOnIt) {
  Fixture f;
  f.move(f.row("Alpha").center());
  ASSERT_TRUE(f.shows("One"));
  auto alpha = f.row("Alpha");
  gui::Pixels y = alpha.center().y + px(6);
  // Just right of the row, short of the child: the corridor opens.
  f.move({alpha.right() + px(1), y});
  ASSERT_TRUE(f.w->bounds_of("submenu-corridor"));
  for (int i = 1; i <= 8; ++i) {
    f.move({alpha.right() + px(1) + px(1.0f * i), y + px(2.0f * i)});
    f.wait(60ms);
    EXPECT_TRUE(f.shows("One")) << i;
  }
  // The rows the corridor crosses do not hear the pointer: the highlight stays on Alpha.
  auto menu = kit::open_menu_of("context-menu-target", f.t.app());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->read(f.t.app()).selected(), std::optional<std::size_t>(0));
  // Resting: 350 ms without coming closer closes it.
  f.wait(400ms);
  EXPECT_FALSE(f.shows("One"));
  EXPECT_FALSE(f.w->bounds_of("submenu-corridor"));
}

TEST(Submenu, LeavingTheCorridorClosesAndTheRowUnderThePointerOpensItsOwn) {
  Fixture f;
  f.move(f.row("Alpha").center());
  auto alpha = f.row("Alpha");
  f.move({alpha.right() + px(2), alpha.center().y});
  ASSERT_TRUE(f.w->bounds_of("submenu-corridor"));
  // While Alpha's corridor is active, Beta's row does not react to the pointer.
  f.w->simulate_mouse_move(f.row("Beta").center());
  f.t.run_until_parked();
  EXPECT_FALSE(f.shows("Three"));
  f.wait(60ms);
  EXPECT_FALSE(f.shows("One"));
  // Beta hears the pointer now, as an entry at speed: it opens once the pointer stayed.
  f.wait(100ms);
  EXPECT_TRUE(f.shows("Three"));
}

TEST(Submenu, LeavingAwayFromTheChildClosesAtOnce) {
  Fixture f;
  f.move(f.row("Alpha").center());
  auto alpha = f.row("Alpha");
  f.move({alpha.left() - px(30), alpha.center().y});
  EXPECT_FALSE(f.shows("One"));
  EXPECT_FALSE(f.w->bounds_of("submenu-corridor"));
}

TEST(Submenu, AClickOpensWithFocusAndAChildItemClosesEverything) {
  Fixture f;
  f.w->simulate_click("menu-row-Alpha");
  f.t.run_until_parked();
  f.w->draw();
  ASSERT_TRUE(f.shows("One"));
  // Keys now act in the child: down to the long row, back up, enter on "One".
  f.w->simulate_keystrokes("down up enter");
  f.t.run_until_parked();
  f.w->draw();
  EXPECT_EQ(f.log, std::vector<std::string>{"one"});
  EXPECT_FALSE(kit::open_menu_of("context-menu-target", f.t.app()));
}

// The child is drawn beside its parent: a press on its row is not one outside the parent.
TEST(Submenu, AClickOnAChildItemRunsIt) {
  Fixture f;
  f.w->simulate_click("menu-row-Alpha");
  f.t.run_until_parked();
  f.w->draw();
  ASSERT_TRUE(f.shows("One"));
  f.w->simulate_click("menu-row-One");
  f.t.run_until_parked();
  f.w->draw();
  EXPECT_EQ(f.log, std::vector<std::string>{"one"});
  EXPECT_FALSE(kit::open_menu_of("context-menu-target", f.t.app()));
}

TEST(Submenu, ASubmenuChordOpensItWithFocus) {
  Fixture f;
  auto chord = menu::chord_action("o w");
  ASSERT_TRUE(chord);
  (**chord)(f.w->window(), f.t.app());
  f.t.run_until_parked();
  f.w->draw();
  ASSERT_TRUE(f.shows("One"));
  f.w->simulate_keystrokes("enter");
  f.t.run_until_parked();
  EXPECT_EQ(f.log, std::vector<std::string>{"one"});
}

}  // namespace

// In a narrow window a child that opens to the left keeps clear of its own row when it fits:
// the window edge is guarded with the child's real width, not the widest a child may be.
TEST(Submenu, ANarrowChildOpeningLeftLeavesItsRowUncovered) {
  gui::TestApp t;
  kit::init_text_input(t.app());
  kit::init_menus(t.app());
  auto page = t.app().new_entity<Page>([](auto&) {
    return Page{[](gui::Window&, gui::App& cx) {
      return kit::context_menu(cx, "target", gui::div().id("target").ml(px(260)).w(px(40)).h(px(40)),
                               menu::factory([](gui::Window&, gui::App&) {
                                 return std::vector<MenuEntry>{MenuEntry::item("Grouping").submenu({MenuEntry::item("Status")})};
                               }));
    }};
  });
  gui::WindowOptions options;
  options.bounds = rect(0, 0, 560, 600);
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }, options);
  w.draw();
  w.simulate_click("target", gui::MouseButton::Right);
  w.draw();
  t.advance_clock(1s);
  auto row = *w.bounds_of("menu-row-Grouping");
  ASSERT_GT(row.right() + px(340), px(560));  // no room on the right
  w.simulate_mouse_move(row.center());
  t.run_until_parked();
  w.draw();
  w.draw();
  auto child = *w.bounds_of("submenu-child");
  EXPECT_LT(child.size.width, px(320));
  EXPECT_GE(child.left(), px(8));
  EXPECT_EQ(child.right(), row.left() - px(12));
}

// A child drawn for a frame where it will not stay (its width still unknown, in a window too narrow
// for the widest child) passes under the still pointer on its parent's row: none of its rows is
// highlighted by that, only by the pointer moving onto one.
TEST(Submenu, AChildPassingUnderAStillPointerHighlightsNoRow) {
  gui::TestApp t;
  kit::init_text_input(t.app());
  kit::init_menus(t.app());
  auto page = t.app().new_entity<Page>([](auto&) {
    return Page{[](gui::Window&, gui::App& cx) {
      return kit::context_menu(cx, "target", gui::div().id("target").w(px(40)).h(px(40)),
                               menu::factory([](gui::Window&, gui::App&) {
                                 auto sw = MenuEntry::item(gui::SharedString(std::string(30, 's'))).submenu({MenuEntry::item("General"), MenuEntry::item("Demo")});
                                 return std::vector<MenuEntry>{std::move(sw)};
                               }));
    }};
  });
  gui::WindowOptions options;
  options.bounds = rect(0, 0, 560, 400);
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }, options);
  w.draw();
  w.simulate_click("target", gui::MouseButton::Right);
  w.draw();
  t.advance_clock(1s);
  auto row = *w.bounds_of("menu-row-" + std::string(30, 's'));
  ASSERT_GT(row.right() + px(340), px(560));  // the widest child would not fit on the right
  w.simulate_mouse_move(row.center());
  for (int i = 0; i < 3; ++i) {
    t.run_until_parked();
    w.draw();
  }
  auto child = *w.bounds_of("submenu-child");
  ASSERT_GE(child.left(), row.right());  // it settled on the right, off the pointer
  const gui::Hsla accent = kit::theme(t.app()).accent;
  EXPECT_FALSE(views_test::has_fill_in(w.scene(), child, accent));
  // Moving onto a row highlights it.
  w.simulate_mouse_move(w.bounds_of("menu-row-General")->center());
  t.run_until_parked();
  w.draw();
  EXPECT_TRUE(views_test::has_fill_in(w.scene(), child, accent));
}

// With the keyboard alone: Right opens the highlighted submenu row with the focus in its child,
// Left goes back to the row, and Enter in the child chooses there.
TEST(Submenu, RightOpensTheHighlightedSubmenuAndLeftComesBack) {
  Fixture f;
  f.w->simulate_keystrokes("down");  // Alpha
  f.t.run_until_parked();
  f.w->simulate_keystrokes("right");
  f.t.run_until_parked();
  f.w->draw();
  ASSERT_TRUE(f.shows("One"));
  f.w->simulate_keystrokes("left");
  f.t.run_until_parked();
  f.w->draw();
  EXPECT_FALSE(f.shows("One"));
  EXPECT_TRUE(kit::open_menu_of("context-menu-target", f.t.app()));
  f.w->simulate_keystrokes("down right enter");  // Beta, then its first item
  f.t.run_until_parked();
  f.w->draw();
  EXPECT_EQ(f.log, std::vector<std::string>{"three"});
  EXPECT_FALSE(kit::open_menu_of("context-menu-target", f.t.app()));
}
