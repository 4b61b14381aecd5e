/*
 * Drives click popovers, hover cards and tooltips in a simulated window and checks what each one
 * shows, replaces and closes. Fixture puts a test's element tree into a Page, opens a window on it
 * and draws once; the tests then send clicks, hovers and keys and move the clock forward by hand.
 * Results are read from element bounds after a draw, from the kit's own open state, or from a
 * record of the tooltips built. The last test opens its dialogs and popovers through kit::Root, so
 * it builds its own window around one instead of using Fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/test_platform.h"
#include "kit/focus_ring.h"
#include "kit/kit.h"

namespace {

using gui::px;
using std::chrono::milliseconds;

// Wraps a test's body in a padded column. The body runs again on each render, so whatever its
// lambda captures by reference has to live as long as the window draws.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().p(px(20)).flex_col().gap(px(40)).child(body(w, cx.app()));
  }
};

// The application is declared before the window, so the window is destroyed first.
struct Fixture {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body) {
    kit::init(t.app());
    auto page = t.app().new_entity<Page>([&](auto&) { return Page{std::move(body)}; });
    w.emplace(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    // Bounds come from a drawn frame, so one is drawn here and a test can aim its first click or
    // hover straight away.
    w->draw();
  }
  // Draws before it looks, because a popover opened or closed since the last frame has not changed
  // the recorded bounds yet. No bounds for an id means that the element was not part of that
  // frame.
  bool shown(const char* id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
};

// Card content of a known size, 120 by 40 px, with an id of its own so that a test can click or
// hover inside the card.
kit::PopoverContent body_text() {
  return [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("card-body").w(px(120)).h(px(40)).child("Card")); };
}

TEST(Popover, ClickOpensUnderTheTriggerAndClosesOnToggleOutsideClickAndEscape) {
  Fixture f([](gui::Window&, gui::App& cx) {
    return gui::div().flex_col().gap(px(80))
        .child(kit::popover_trigger(cx, "filters", gui::div().id("filters-button").w(px(80)).h(px(24)), body_text()))
        .child(gui::div().id("elsewhere").size(px(40)));
  });
  // Asks the kit's state and needs no draw, while shown() asks the drawn frame. The test uses
  // both, since a popover can be closed in the state and still stand in the last frame.
  auto open = [&] { return kit::is_popover_open("filters", f.t.app()); };

  f.w->simulate_click("filters-button");
  ASSERT_TRUE(f.shown("popover-filters"));
  // The bounds compared are those of "filters", the id given to popover_trigger, not those of the
  // button inside it. The card's id is the same one with "popover-" in front.
  auto trigger = *f.w->bounds_of("filters");
  auto card = *f.w->bounds_of("popover-filters");
  EXPECT_EQ(card.origin.x, trigger.origin.x);
  // The 1 px of slack lets the card start exactly at the trigger's bottom edge.
  EXPECT_GT(card.origin.y, trigger.bottom() - px(1));
  f.w->simulate_click("card-body");
  EXPECT_TRUE(open()) << "a click inside keeps it";

  f.w->simulate_click("filters-button");
  EXPECT_FALSE(open()) << "the trigger toggles";
  EXPECT_FALSE(f.shown("popover-filters"));

  f.w->simulate_click("filters-button");
  // Puts the open card into a frame first, so that the click that follows meets a window that
  // really shows it.
  f.w->draw();
  f.w->simulate_click("elsewhere");
  EXPECT_FALSE(open()) << "outside click";

  f.w->simulate_click("filters-button");
  f.w->draw();
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(open()) << "Escape";
  EXPECT_FALSE(f.shown("popover-filters"));
}

// Both opens come from code, without a click, and use the trigger's own id. One id holds one
// popover, so the second call must swap the content instead of stacking another card.
TEST(Popover, OnePopoverPerTriggerId) {
  int builds = 0;
  Fixture f([&](gui::Window&, gui::App& cx) {
    return kit::popover_trigger(cx, "t", gui::div().id("t-button").size(px(30)), [&](gui::Window&, gui::App&) {
      ++builds;
      return gui::AnyElement(gui::div().id("card-body").size(px(30)));
    });
  });
  kit::open_popover("t", body_text(), f.w->window(), f.t.app());
  kit::open_popover("t", [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("second").size(px(30))); },
                    f.w->window(), f.t.app());
  EXPECT_TRUE(f.shown("second"));
  EXPECT_FALSE(f.w->bounds_of("card-body")) << "the second open replaced the first";
  kit::close_popover("t", f.t.app());
  kit::close_popover("t", f.t.app());  // closing twice is harmless
  EXPECT_FALSE(f.shown("popover-t"));
}

// Follows the card through its timing: with a delay of 300 ms it is absent after 200 ms and
// present after 350. Once the pointer is away it is still there after 50 ms and gone after 250, so
// the grace ends somewhere between.
TEST(HoverCard, OpensAfterTheDelayAndStaysWhileThePointerIsInTheCard) {
  Fixture f([](gui::Window&, gui::App& cx) {
    return gui::div().flex_col().gap(px(80))
        .child(kit::hover_card(cx, "pr", gui::div().id("pill").w(px(60)).h(px(20)), body_text(), milliseconds(300)))
        .child(gui::div().id("away").size(px(40)));
  });
  f.w->simulate_hover("pill");
  f.t.advance_clock(milliseconds(200));
  EXPECT_FALSE(f.shown("popover-pr")) << "not before the delay";
  f.t.advance_clock(milliseconds(150));
  ASSERT_TRUE(f.shown("popover-pr"));

  f.w->simulate_hover("card-body");
  // 400 ms is longer than the 250 ms after which the card is gone once the pointer has left it, so
  // staying open here is due to the pointer being inside the card and not to the grace.
  f.t.advance_clock(milliseconds(400));
  EXPECT_TRUE(f.shown("popover-pr")) << "the pointer moved into the card";

  f.w->simulate_hover("away");
  f.t.advance_clock(milliseconds(50));
  EXPECT_TRUE(f.shown("popover-pr")) << "a moment's grace";
  f.t.advance_clock(milliseconds(200));
  EXPECT_FALSE(f.shown("popover-pr"));

  // Leaving before the delay opens nothing.
  f.w->simulate_hover("pill");
  f.t.advance_clock(milliseconds(100));
  f.w->simulate_hover("away");
  // 600 ms have now passed since the pointer entered, twice the delay, so a timer that leaving had
  // failed to cancel would have opened the card by now.
  f.t.advance_clock(milliseconds(500));
  EXPECT_FALSE(f.shown("popover-pr"));
}

TEST(HoverCard, NearTheWindowsBottomOpensAboveItsTrigger) {
  // The page: 20 px padding, then a spacer that pushes the pill to the window's bottom edge.
  Fixture f([](gui::Window&, gui::App& cx) {
    // The column has to fill the page's height, or the spacer would have nothing to take up and
    // the pill would stay at the top.
    return gui::div().flex_col().flex_1()
        .child(gui::div().flex_1())
        .child(kit::hover_card(cx, "pr", gui::div().id("pill").w(px(60)).h(px(20)), body_text(), milliseconds(100)));
  });
  f.w->simulate_hover("pill");
  f.t.advance_clock(milliseconds(150));
  ASSERT_TRUE(f.shown("popover-pr"));
  auto pill = *f.w->bounds_of("pill");
  auto card = *f.w->bounds_of("popover-pr");
  // Only the page's 20 px of padding lie below the pill, too little for a body 40 px high, so the
  // card has to flip. The two checks after this one keep it within the window.
  EXPECT_LE(card.bottom().value, pill.top().value) << "above the pill, not over it";
  EXPECT_LE(card.bottom().value, 800);
  EXPECT_GE(card.top().value, 0);
}

}  // namespace

namespace {

// A window shows one tooltip at a time, the newest: a button's over its row's, a hover card over
// the row it opened from; and a line break in a tooltip's text starts a line.
TEST(Tooltips, TheNewestReplacesTheOneShown) {
  auto built = std::make_shared<std::vector<std::string>>();
  // Makes a tooltip whose builder records its name whenever it runs. These tooltips are told apart
  // by that record, not by element ids.
  auto tip = [built](std::string name) {
    return kit::tooltip_with([built, name](gui::Window&, gui::App&) {
      built->push_back(name);
      return gui::AnyElement(gui::SharedString(name));
    });
  };
  Fixture f([&](gui::Window&, gui::App& cx) {
    return gui::div().id("row").w(px(300)).h(px(40)).flex().justify_between().tooltip(tip("row"))
        .child(gui::div().id("button").size(px(20)).tooltip(tip("button")))
        .child(kit::hover_card(cx, "pr", gui::div().id("pr-pill").size(px(20)), body_text()));
  });
  // Names the tooltips built in one fresh frame. The refresh forces a rebuild and the record is
  // cleared just before the draw, so older frames do not count. A hover card's body records
  // nothing, which is why an open card reads as an empty list.
  auto shown = [&] {
    f.w->window().refresh();
    built->clear();
    f.w->draw();
    std::vector<std::string> names = *built;  // a frame may build a tooltip more than once
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  };
  using Names = std::vector<std::string>;
  auto row = *f.w->bounds_of("row");
  // The middle of the 300 px row. The button fills the first 20 px and the pill the last 20, so
  // this point is over the row alone.
  gui::Point<gui::Pixels> plain{row.origin.x + px(150), row.origin.y + px(20)};
  f.w->simulate_mouse_move(plain);
  f.t.advance_clock(milliseconds(600));
  EXPECT_EQ(shown(), Names{"row"});
  f.w->simulate_hover("button");
  EXPECT_EQ(shown(), Names{"row"});  // until the button's own shows
  f.t.advance_clock(milliseconds(600));
  EXPECT_EQ(shown(), Names{"button"});
  f.w->simulate_mouse_move(plain);
  // The clock has not moved since the pointer left the button: the row's tooltip is back without a
  // new delay.
  EXPECT_EQ(shown(), Names{"row"});
  f.w->simulate_hover("pr-pill");
  f.t.advance_clock(milliseconds(600));
  EXPECT_TRUE(f.shown("popover-pr"));
  EXPECT_EQ(shown(), Names{});
  f.w->simulate_mouse_move({px(700), px(500)});
  // Long enough for the card's grace to run out, so the next part starts with nothing shown.
  f.t.advance_clock(milliseconds(300));
  EXPECT_FALSE(f.shown("popover-pr"));
  // Entered from outside, the card's pill and its row together: the card, not the row's tooltip.
  f.w->simulate_hover("pr-pill");
  f.t.advance_clock(milliseconds(600));
  EXPECT_TRUE(f.shown("popover-pr"));
  EXPECT_EQ(shown(), Names{});
  // A second wait, in case the row's tooltip is merely late and would still come up over the card.
  f.t.advance_clock(milliseconds(600));
  EXPECT_EQ(shown(), Names{});
  f.w->simulate_mouse_move({px(700), px(500)});
  f.t.advance_clock(milliseconds(300));
  ASSERT_FALSE(f.shown("popover-pr"));
  // Entered together, from outside, the inner element's tooltip is the one shown.
  f.w->simulate_hover("button");
  f.t.advance_clock(milliseconds(600));
  EXPECT_EQ(shown(), Names{"button"});

  // Two lines stand one above the other, in the kit's tooltip and the plain one alike.
  for (const char* id : {"kit-tooltip", "tooltip"}) {
    // Index 0 holds the height of the one-line text and index 1 that of the two-line text.
    std::vector<float> heights;
    for (const char* text : {"Title", "Title\nspace \u00b7 workspace"}) {
      // A new application and window for each text, so no tooltip or hover state carries over
      // between measurements.
      Fixture g([&](gui::Window&, gui::App&) {
        auto d = gui::div().id("tab").size(px(40));
        if (std::string_view(id) == "tooltip") d.tooltip_text(gui::SharedString(std::string(text)));
        else d.tooltip(kit::tooltip(gui::SharedString(std::string(text))));
        return gui::AnyElement(std::move(d));
      });
      g.w->simulate_hover("tab");
      g.t.advance_clock(milliseconds(600));
      g.w->draw();
      auto b = g.w->bounds_of(id);
      ASSERT_TRUE(b) << id << " " << text;
      heights.push_back(b->size.height.value);
    }
    // Half as much again is enough to tell two lines from one; the whole tooltip need not double
    // in height.
    EXPECT_GT(heights[1], heights[0] * 1.5f) << id;
  }
}

}  // namespace

namespace {

// What an element opens over the window (a menu, a popover, a dialog) takes the place of its
// tooltip and of every hover card, until the pointer has left the element and come back.
TEST(Tooltips, GoWhenTheirTriggerOpensSomethingAndComeBackOnlyAfterTheyAreLeft) {
  // Three things to open, each by click and by Enter, make six runs. Each run has its own
  // application, so a tooltip suppressed in one cannot affect the next.
  enum class Opens { Menu, Popover, Dialog };
  for (Opens opens : {Opens::Menu, Opens::Popover, Opens::Dialog})
    for (bool by_key : {false, true}) {
      SCOPED_TRACE(std::to_string(int(opens)) + (by_key ? " by Enter" : " by a click"));
      gui::TestApp t;
      kit::init(t.app());
      std::vector<gui::KeyBinding> tab;
      // The test binds Tab itself because the runs by key need it to bring the focus to the
      // trigger.
      if (auto b = gui::KeyBinding::create("tab", std::make_unique<gui::FocusNext>(), "")) tab.push_back(std::move(*b));
      t.app().bind_keys(std::move(tab));
      // Menu and popover are placed at the trigger's bottom left corner, read from the last frame
      // without a check, so the trigger must have been drawn before this runs.
      auto open = [opens](gui::Window& w, gui::App& cx) {
        if (opens == Opens::Menu)
          kit::open_menu("menu", {kit::MenuItem::action("first", "First", nullptr)}, w.bounds_of("trigger")->bottom_left(), w, cx);
        else if (opens == Opens::Popover)
          kit::root_of(w)->update(cx, [&](kit::Root& r, gui::Context<kit::Root>& c) {
            r.open_popover("p", w.bounds_of("trigger")->bottom_left(), body_text(), w, c);
          });
        else
          kit::open_dialog(w, cx, {}, [](gui::Window&, gui::App&) { return kit::DialogContent{"Dialog", gui::div().child("Body"), {}}; });
      };
      auto page = t.app().new_entity<Page>([&](auto&) {
        return Page{[open](gui::Window&, gui::App& cx) {
          auto trigger = gui::div();
          trigger.id("trigger").w(px(80)).h(px(24)).tooltip_text("Add filter")
              .on_click([open](const gui::ClickEvent&, gui::Window& w, gui::App& a) { open(w, a); });
          kit::focus_ring(trigger, cx);
          return gui::AnyElement(gui::div().flex_col().gap(px(60)).child(std::move(trigger))
                                     .child(kit::hover_card(cx, "pr", gui::div().id("pill").size(px(30)), body_text(), milliseconds(100)))
                                     .child(kit::open_menu_layer(cx, "menu"))
                                     .child(gui::div().id("away").size(px(30))));
        }};
      });
      // The popover and the dialog are opened on the window's Root, so the page has to sit inside
      // one.
      auto root = kit::Root::make(t.app(), gui::AnyView(page));
      gui::TestWindow w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
      auto shows = [&](const char* id) {
        w.draw();
        return w.bounds_of(id).has_value();
      };

      // The hover card of another element, opened first, goes too.
      w.simulate_hover("pill");
      t.advance_clock(milliseconds(200));
      ASSERT_TRUE(shows("popover-pr"));
      w.simulate_hover("trigger");
      t.advance_clock(milliseconds(600));
      ASSERT_TRUE(shows("tooltip"));
      if (by_key) {
        w.simulate_keystrokes("tab");
        // Moving the focus by key does not hide the tooltip, so its absence later is the work of
        // what Enter opened.
        ASSERT_TRUE(shows("tooltip"));
        w.simulate_keystrokes("enter");
      } else {
        w.simulate_click("trigger");
      }
      ASSERT_TRUE(shows(opens == Opens::Menu ? "menu-item-first" : opens == Opens::Popover ? "popover-p" : "dialog-1"));
      EXPECT_FALSE(shows("tooltip"));
      EXPECT_FALSE(shows("popover-pr"));
      // The pointer stays, moving a little within the trigger: nothing comes back.
      auto at = w.center_of("trigger");
      // The trigger is 80 px wide, so 3 px from its centre is still well inside and does not count
      // as leaving.
      w.simulate_mouse_move({at.x + px(3), at.y});
      // Over twice the 600 ms that were enough to bring the tooltip up the first time.
      t.advance_clock(milliseconds(1500));
      EXPECT_FALSE(shows("tooltip"));
      EXPECT_FALSE(shows("popover-pr"));

      // Nor once what opened has closed (a dialog covers the trigger; the others close the same).
      w.simulate_keystrokes("escape");
      ASSERT_FALSE(shows(opens == Opens::Menu ? "menu-item-first" : opens == Opens::Popover ? "popover-p" : "dialog-1"));
      t.advance_clock(milliseconds(1000));
      EXPECT_FALSE(shows("tooltip"));

      // Left and entered again, it shows after its delay.
      w.simulate_mouse_move({px(700), px(500)});
      // The move just before this went outside the trigger, and that is what lifts the
      // suppression; returning to the same point then counts as a new entry.
      w.simulate_mouse_move(at);
      t.advance_clock(milliseconds(600));
      EXPECT_TRUE(shows("tooltip"));
    }
}

}  // namespace
