/*
 * Drives menus, dropdowns and basic controls through simulated input in a test window and checks
 * what the user would see and what the handlers report. A Fixture opens a page around a body given
 * by the test, and handlers write to its log or to locals captured by reference. Open menus are
 * looked up by a key made from the trigger's id: "context-menu-" plus the id for context menus,
 * "dropdown-menu:" plus the id for dropdowns. Bounds come from the last frame, so many steps draw
 * before they measure or click again.
 */
#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "kit/controls.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "kit/theme.h"

namespace {

using gui::px;

// Wraps the test's body in a padded column. The 20 px of padding shifts the content, which matters
// where a test clicks at absolute coordinates.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().p(px(20)).flex_col().gap(px(10)).child(body(w, cx.app()));
  }
};

// Sets up text input and menus, opens the window and draws once. The constructor therefore runs
// the body before the test's own variable for the fixture is ready, which is why several tests
// reach it through a pointer assigned afterwards.
struct Fixture {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  std::vector<std::string> log;
  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body) {
    kit::init_text_input(t.app());
    kit::init_menus(t.app());
    auto page = t.app().new_entity<Page>([&](auto&) { return Page{std::move(body)}; });
    w.emplace(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    w->draw();
  }
  // Makes a handler that appends s to the log, so a test can check which items ran and in what
  // order. It captures this, so the fixture must stay in place and outlive the menus that hold the
  // handler.
  std::function<void(gui::Window&, gui::App&)> note(std::string s) {
    return [this, s](gui::Window&, gui::App&) { log.push_back(s); };
  }
};

// The menu shared by the navigation tests. Its indices count every entry: heading 0, Open 1, Gone
// 2, separator 3, Wrap 4, More 5. The counter shows how often a menu was built, which happens on
// opening and not on each render.
std::vector<kit::MenuItem> items(Fixture& f, int* builds) {
  ++*builds;
  std::vector<kit::MenuItem> v;
  v.push_back(kit::MenuItem::heading("File"));
  v.push_back(kit::MenuItem::action("open", "Open", f.note("open")).with_secondary("ctrl-o"));
  v.push_back(kit::MenuItem::action("gone", "Gone", f.note("gone")).with_disabled());
  v.push_back(kit::MenuItem::separator());
  v.push_back(kit::MenuItem::checkable("wrap", "Wrap", true, f.note("wrap")));
  // The submenu is given as a function, so its rows are made when asked for. It holds a reference
  // to the fixture and needs it to be alive then.
  v.push_back(kit::MenuItem::sub("more", "More", [&f] {
    return std::vector<kit::MenuItem>{kit::MenuItem::action("deep", "Deep", f.note("deep")),
                                      kit::MenuItem::custom("drawn", [](bool, gui::Window&, gui::App&) { return gui::AnyElement("Drawn"); },
                                                            f.note("drawn"))};
  }));
  return v;
}

TEST(PopupMenu, ContextMenuOpensAtThePointerAndKeysNavigateSkippingDisabled) {
  int builds = 0;
  // The body needs the fixture that is still being constructed. The first draw creates the target
  // without calling the builder, so it is enough to set this pointer before the first right click.
  Fixture* fp = nullptr;
  Fixture f([&](gui::Window&, gui::App& cx) {
    return kit::context_menu(cx, "row", gui::div().id("target").w(px(200)).h(px(40)), [&](gui::Window&, gui::App&) { return items(*fp, &builds); });
  });
  fp = &f;
  f.w->simulate_click("target", gui::MouseButton::Right);
  ASSERT_TRUE(kit::open_menu_of("context-menu-row", f.t.app()));
  EXPECT_EQ(builds, 1);
  ASSERT_TRUE(f.w->bounds_of("menu-item-open"));
  auto ctx = f.w->window().context_stack();
  // The innermost key context belongs to the menu, which is what sends the arrow keys, Enter and
  // Escape to it and not to the page.
  EXPECT_TRUE(ctx.back().contains("PopupMenu"));
  // down: Open; down: Wrap (Gone is disabled, the heading and separator are not items).
  f.w->simulate_keystrokes("down down");
  auto menu = *kit::open_menu_of("context-menu-row", f.t.app());
  // The selection is an index into the full list, so two presses of down give 1 and then 4,
  // passing over the disabled row at 2 and the separator at 3.
  EXPECT_EQ(menu.read(f.t.app()).selected(), 4u);
  f.w->simulate_keystrokes("enter");
  // Enter ran the selected handler once and closed the menu. An exact match of the log also proves
  // that passing over Gone did not run it.
  EXPECT_EQ(f.log, std::vector<std::string>{"wrap"});
  EXPECT_FALSE(kit::open_menu_of("context-menu-row", f.t.app()));
  EXPECT_FALSE(f.w->bounds_of("menu-item-open"));
  // Escape dismisses; the builder runs again on the next open.
  f.w->simulate_click("target", gui::MouseButton::Right);
  EXPECT_EQ(builds, 2);
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(kit::open_menu_of("context-menu-row", f.t.app()));
  EXPECT_EQ(f.log.size(), 1u);
}

TEST(PopupMenu, SubmenusOpenWithRightCloseWithLeftAndActivateThrough) {
  int builds = 0;
  Fixture* fp = nullptr;
  Fixture f([&](gui::Window&, gui::App& cx) {
    return kit::context_menu(cx, "row", gui::div().id("target").w(px(200)).h(px(40)), [&](gui::Window&, gui::App&) { return items(*fp, &builds); });
  });
  fp = &f;
  f.w->simulate_click("target", gui::MouseButton::Right);
  // End selects the last row, More, and right opens its submenu.
  f.w->simulate_keystrokes("end right");
  f.w->draw();
  ASSERT_TRUE(f.w->bounds_of("menu-item-deep"));
  EXPECT_GT(f.w->bounds_of("menu-item-deep")->left(), f.w->bounds_of("menu-item-more")->left());
  // Left closes one level: the submenu's rows disappear while the menu under the key stays open.
  f.w->simulate_keystrokes("left");
  f.w->draw();
  EXPECT_FALSE(f.w->bounds_of("menu-item-deep"));
  EXPECT_TRUE(kit::open_menu_of("context-menu-row", f.t.app()));
  // Right opens the submenu again with its first row already selected, so a single down reaches
  // the second, "drawn". Enter there runs the handler and closes the whole chain, parent included.
  f.w->simulate_keystrokes("right down enter");
  EXPECT_EQ(f.log, std::vector<std::string>{"drawn"});
  EXPECT_FALSE(kit::open_menu_of("context-menu-row", f.t.app()));
  // A click outside dismisses without running anything.
  f.w->simulate_click("target", gui::MouseButton::Right);
  // This point lies well outside both the menu and the 200 by 40 target. The log keeps its single
  // entry from before, so dismissing ran no handler.
  f.w->simulate_click_at({px(900), px(700)});
  EXPECT_FALSE(kit::open_menu_of("context-menu-row", f.t.app()));
  EXPECT_EQ(f.log.size(), 1u);
}

TEST(PopupMenu, FocusGoesBackToTheFieldWhenTheMenuCloses) {
  std::optional<gui::Entity<kit::TextEditor>> field;
  Fixture f([&](gui::Window&, gui::App& cx) {
    // The editor needs an App, so it is made during the first render and kept afterwards. Making
    // one on each render would replace the field and lose the focus that this test follows.
    if (!field) field = kit::TextEditor::make(cx, kit::EditorOptions::input());
    return kit::context_menu(cx, "field", gui::AnyElement(gui::AnyView(*field)), [](gui::Window&, gui::App&) {
      return std::vector<kit::MenuItem>{kit::MenuItem::action("a", "A", {})};
    });
  });
  f.w->draw();
  // Gives the menu a known place to return the focus to. Without it, the final check could not
  // tell restored focus from none.
  f.w->window().focus(field->read(f.t.app()).focus_handle());
  // The wrapper that context_menu puts around its child can be located by the menu's key, so the
  // click lands on the field without the field having an id.
  f.w->simulate_click_at(f.w->center_of("context-menu-field"), gui::MouseButton::Right);
  EXPECT_FALSE(field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  f.w->simulate_keystrokes("escape");
  EXPECT_TRUE(field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
}

TEST(PopupMenu, AnItemThatMovesTheFocusKeepsItThere) {
  std::optional<gui::Entity<kit::TextEditor>> first, second;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!first) first = kit::TextEditor::make(cx, kit::EditorOptions::input());
    if (!second) second = kit::TextEditor::make(cx, kit::EditorOptions::input());
    return gui::div().flex_col().child(kit::context_menu(cx, "field", gui::AnyElement(gui::AnyView(*first)), [&](gui::Window&, gui::App&) {
      // The handler moves the focus to the second field while the menu is closing. The menu also
      // restores focus on closing, and here that must not pull it back to the first field.
      return std::vector<kit::MenuItem>{kit::MenuItem::action("rename", "Rename", [&](gui::Window& w, gui::App& app) {
        second->read(app).focus(w);
      })};
    })).child(gui::AnyView(*second));
  });
  f.w->window().focus(first->read(f.t.app()).focus_handle());
  f.w->simulate_click_at(f.w->center_of("context-menu-field"), gui::MouseButton::Right);
  f.w->simulate_keystrokes("down enter");
  f.w->draw();
  EXPECT_TRUE(second->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  // Typing checks the result from the outside: the text has to arrive in the second field, not
  // just the focus flag.
  f.w->simulate_input("new name");
  EXPECT_EQ(second->read(f.t.app()).text(), "new name");
}

TEST(PopupMenu, ACallerDrawnChildMenuHandsTheFocusBackAndHandlerlessCustomRowsStayOpen) {
  // Empty at first and filled by the test further down. The body draws the child menu whenever
  // this holds one, so setting or resetting it shows or removes the menu at the next draw.
  std::optional<gui::Entity<kit::PopupMenu>> child;
  int row_clicks = 0;
  Fixture* fp = nullptr;
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto page = gui::div().flex_col().child(kit::context_menu(cx, "row", gui::div().id("target").w(px(200)).h(px(40)), [&](gui::Window&, gui::App&) {
      // A row that takes its own clicks (it stays open), and an entry whose child the caller draws.
      auto own = [&](bool, gui::Window&, gui::App&) {
        return gui::AnyElement(gui::div().id("own-row").w(px(100)).h(px(20)).on_click(
            [&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++row_clicks; }));
      };
      // Three rows that differ in who handles them: the first has no handler and its content takes
      // the click, the second runs and closes, and the third runs but stays open.
      return std::vector<kit::MenuItem>{kit::MenuItem::custom("own", own, {}),
                                        kit::MenuItem::action("plain", "Plain", fp->note("plain")),
                                        kit::MenuItem::action("copy", "Copy ID", fp->note("copied")).with_stays_open()};
    }));
    if (child) page.child(gui::div().absolute().left(px(400)).top(px(20)).child(gui::AnyView(*child)));
    return gui::AnyElement(std::move(page));
  });
  fp = &f;
  f.w->simulate_click("target", gui::MouseButton::Right);
  f.w->draw();
  f.w->simulate_click("own-row");
  // Enter must neither count as a click on the inner element nor close the menu, so the counter
  // stays at 1 from the real click.
  f.w->simulate_keystrokes("enter");
  EXPECT_EQ(row_clicks, 1);
  EXPECT_TRUE(kit::open_menu_of("context-menu-row", f.t.app())) << "a handlerless custom row keeps the menu open";
  f.w->simulate_click("menu-item-copy");
  EXPECT_EQ(f.log, std::vector<std::string>{"copied"});
  EXPECT_TRUE(kit::open_menu_of("context-menu-row", f.t.app())) << "a stay-open item ran and left the menu open";
  f.log.clear();

  auto parent = *kit::open_menu_of("context-menu-row", f.t.app());
  // The child is made by the test and not by the parent menu, so the parent learns of it only
  // through the focus moving there.
  child = kit::PopupMenu::make(f.t.app(), {kit::MenuItem::action("deep", "Deep", f.note("deep"))});
  f.t.app().update([&](gui::App& cx) { child->update(cx, [&](kit::PopupMenu& m, auto&) { m.focus(f.w->window()); }); });
  // The child lives in a local variable that the window does not watch. The refresh is what makes
  // the next draw include it, so that it is on screen to receive keys.
  f.w->window().refresh();
  f.w->draw();
  ASSERT_TRUE(child->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  // Escape goes to the focused child. The focus returns to the parent and not to whatever had it
  // before the parent opened.
  f.w->simulate_keystrokes("escape");
  EXPECT_TRUE(parent.read(f.t.app()).focus_handle().is_focused(f.w->window())) << "the parent has the keys again";
  child.reset();
  f.w->window().refresh();
  // Up lands on Plain, index 1, so the parent still had Copy ID at index 2 selected from the
  // earlier click. Opening and closing the child did not reset its selection.
  f.w->simulate_keystrokes("up enter");
  EXPECT_EQ(f.log, std::vector<std::string>{"plain"});
}

TEST(PopupMenu, ACallerMadeMenuKeepsItsWidthsAndIsWatched) {
  int dismissed = 0;
  // Kept outside the body so that the subscriptions last beyond the factory call that creates
  // them.
  std::vector<gui::Subscription> subs;
  Fixture f([&](gui::Window&, gui::App& cx) {
    // The MenuFactory form returns a finished menu instead of a list of items. This lets the
    // caller choose the width limits and subscribe to the menu before it is shown.
    return kit::context_menu(cx, "row", gui::div().id("target").w(px(200)).h(px(40)), kit::MenuFactory([&](gui::Window&, gui::App& app) {
      auto menu = kit::PopupMenu::make(app, {kit::MenuItem::action("x", "X", {})}, {px(208), px(320)});
      subs.push_back(app.subscribe_entity<kit::MenuDismissed>(menu.id(), [&](gui::App&, const kit::MenuDismissed&) { ++dismissed; }));
      return menu;
    }));
  });
  f.w->simulate_click("target", gui::MouseButton::Right);
  f.w->draw();
  auto menu = kit::open_menu_of("context-menu-row", f.t.app());
  ASSERT_TRUE(menu);
  // The label "X" is far narrower than the limits of 208 and 320, so the menu takes exactly the
  // minimum. Its element id is built from the entity id, unlike the lookup key.
  EXPECT_EQ(f.w->bounds_of("popup-menu-" + std::to_string(menu->id()))->size.width, px(208));
  f.w->simulate_keystrokes("escape");
  // One Escape gives one event. A count of 2 would mean that closing reported the dismissal twice.
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(kit::open_menu_of("context-menu-row", f.t.app()));
}

TEST(PopupMenu, AContextMenuWithNothingToOfferLeavesTheClickToItsParent) {
  Fixture f([&](gui::Window&, gui::App& cx) {
    // The inner builder returns no items, so the inner menu has to let the right click pass to the
    // outer one instead of opening empty or swallowing it.
    auto inner = kit::context_menu(cx, "inner", gui::div().id("inner-target").w(px(100)).h(px(30)),
                                   [](gui::Window&, gui::App&) { return std::vector<kit::MenuItem>{}; });
    return kit::context_menu(cx, "outer", gui::div().p(px(20)).child(std::move(inner)), [](gui::Window&, gui::App&) {
      return std::vector<kit::MenuItem>{kit::MenuItem::action("pane", "Pane", {})};
    });
  });
  f.w->simulate_click("inner-target", gui::MouseButton::Right);
  EXPECT_FALSE(kit::open_menu_of("context-menu-inner", f.t.app()));
  EXPECT_TRUE(kit::open_menu_of("context-menu-outer", f.t.app()));
}

TEST(Dropdown, OpensUnderItselfAndReportsTheChoice) {
  std::optional<gui::SharedString> chosen;
  Fixture f([&](gui::Window&, gui::App& cx) {
    // The dropdown shows the value it is given and reports a choice through the handler. It is
    // storing the choice in chosen that changes what the next render shows.
    return gui::div().w(px(200)).child(kit::dropdown(cx, "mode", {{"a", "Alpha"}, {"b", "Beta"}}, chosen, "Pick one",
                                                     [&](const gui::SharedString& v, gui::Window&, gui::App&) { chosen = v; }));
  });
  f.w->simulate_click("mode");
  f.w->draw();
  auto trigger = *f.w->bounds_of("mode");
  auto first = f.w->bounds_of("menu-item-a");
  ASSERT_TRUE(first);
  // The menu starts at or below the trigger's lower edge, so it does not cover the current value.
  EXPECT_GE(first->top(), trigger.bottom());
  EXPECT_TRUE(f.w->bounds_of("dropdown-menu:mode"));
  // The trigger fills its 200 px parent. The menu may grow wider for long labels but not narrower
  // than that.
  EXPECT_GE(f.w->bounds_of("dropdown-menu:mode")->size.width, px(200)) << "as wide as the trigger";
  f.w->simulate_click("menu-item-b");
  EXPECT_EQ(chosen, gui::SharedString("b"));
  EXPECT_FALSE(kit::open_menu_of("dropdown-menu:mode", f.t.app()));
}

TEST(Dropdown, AnyTriggerOpensItsMenuAndASecondClickClosesIt) {
  int builds = 0;
  Fixture* fp = nullptr;
  Fixture f([&](gui::Window&, gui::App& cx) {
    return kit::dropdown_menu(cx, "status", gui::div().w(px(90)).h(px(24)).child("Todo"), [&](gui::Window&, gui::App&) {
      ++builds;
      return std::vector<kit::MenuItem>{kit::MenuItem::checkable("todo", "Todo", true, fp->note("todo"))};
    });
  });
  fp = &f;
  // Looks the menu up afresh on every call, since each opening creates a new menu under the same
  // key.
  auto open = [&] { return kit::open_menu_of("dropdown-menu:status", f.t.app()).has_value(); };
  f.w->simulate_click("status");
  EXPECT_TRUE(open());
  f.w->draw();
  // This click hits both the trigger and the area outside the open menu. If the outside press
  // dismissed the menu and the click then reached the trigger as usual, the menu would come
  // straight back.
  f.w->simulate_click("status");
  EXPECT_FALSE(open()) << "the second click closes the menu and opens none";
  f.w->draw();
  f.w->simulate_click("status");
  EXPECT_TRUE(open());
  // Three clicks and two builds: the click that closed the menu did not call the builder.
  EXPECT_EQ(builds, 2);
  f.w->simulate_keystrokes("down enter");
  EXPECT_EQ(f.log, std::vector<std::string>{"todo"});
}

TEST(Dropdown, ADoubleClickOnATriggerLeavesOneMenuOpen) {
  std::optional<gui::Entity<kit::TextEditor>> field;
  int opens = 0;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!field) field = kit::TextEditor::make(cx, kit::EditorOptions::input());
    // A trigger of its own that opens its menu on every click, and a kit dropdown.
    auto plain = gui::div().id("plain").w(px(90)).h(px(24)).child("Folder").on_click([&](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      ++opens;
      kit::open_menu("plain-menu", {kit::MenuItem::action("top", "Top level", {})}, {px(20), px(200)}, w, app);
    });
    return gui::div()
        .flex_col()
        .child(gui::AnyElement(gui::AnyView(*field)))
        .child(std::move(plain))
        .child(kit::open_menu_layer(cx, "plain-menu"))
        .child(kit::dropdown_menu(cx, "status", gui::div().w(px(90)).h(px(24)).child("Todo"), [](gui::Window&, gui::App&) {
          return std::vector<kit::MenuItem>{kit::MenuItem::checkable("todo", "Todo", true, {})};
        }));
  });
  // Sends two clicks with click counts 1 and 2, as a double click arrives. The draw between them
  // puts the first menu on screen before the second click is sent, which is the situation to be
  // checked.
  auto double_click = [&](std::string_view id) {
    f.w->simulate_click(id, gui::MouseButton::Left, 1);
    f.w->draw();
    f.w->simulate_click(id, gui::MouseButton::Left, 2);
    f.w->draw();
  };
  // In the test above two separate clicks close the menu again. Here the second has a click count
  // of 2, and that keeps the menu open.
  double_click("status");
  EXPECT_TRUE(kit::open_menu_of("dropdown-menu:status", f.t.app())) << "the second press does not close what the first opened";
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(kit::open_menu_of("dropdown-menu:status", f.t.app()));

  // The field has the focus before the first click. The second menu opens while the first one
  // holds it, so the field has to be carried over as the place to return to.
  f.w->window().focus(field->read(f.t.app()).focus_handle());
  double_click("plain");
  EXPECT_TRUE(kit::open_menu_of("plain-menu", f.t.app()));
  // Both clicks reached the handler, so the menu found under the key is the second one.
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(f.w->bounds_of("popup-menu-" + std::to_string(kit::open_menu_of("plain-menu", f.t.app())->id())));
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(kit::open_menu_of("plain-menu", f.t.app()));
  EXPECT_TRUE(field->read(f.t.app()).focus_handle().is_focused(f.w->window()))
      << "the focus goes back to the field, not to the menu the second click replaced";
}

TEST(Dropdown, AMenuAboveOpensUpwardsWithTheTriggersRightEdge) {
  // A trigger at the foot of the window, as a composer's row is.
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto trigger = gui::div().w(px(90)).h(px(24)).child("Model");
    kit::MenuOptions options;
    // Equal limits fix the width at 240 whatever the label needs.
    options.min_width = options.max_width = px(240);
    options.above = true;
    // Placed at the bottom right with 20 px to its right and 10 px below, the trigger leaves no
    // room for a menu underneath.
    return gui::div().size_full().flex_col().justify_end().items_end().pr(px(20)).pb(px(10)).child(kit::dropdown_menu(
        cx, "model", std::move(trigger),
        [](gui::Window&, gui::App&) { return std::vector<kit::MenuItem>{kit::MenuItem::action("fast", "Fast", {})}; },
        options));
  });
  f.w->simulate_click("model");
  f.w->draw();
  const auto trigger = *f.w->bounds_of("model");
  const auto menu = f.w->bounds_of("dropdown-menu:model");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->size.width, px(240));
  // The menu is 150 px wider than the 90 px trigger and keeps the same right edge, so the extra
  // width goes to the left, into the window.
  EXPECT_EQ(menu->right(), trigger.right());
  // A 4 px gap separates the two. With the trigger's top 34 px above the window's foot, the menu
  // ends 38 px above it.
  EXPECT_EQ(menu->bottom(), trigger.top() - px(4));
}

TEST(Controls, ButtonsSwitchCheckboxAndSliderReport) {
  // The controls are drawn from these locals, and their handlers write back to them through
  // references, so each check below reads what a handler reported.
  bool on = false, checked = false, busy = true;
  float value = 0;
  std::vector<float> stored;
  int clicks = 0;
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto count = [&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++clicks; };
    return gui::div().flex_col().gap(px(8)).w(px(300))
        .child(kit::Button("save", "Save").variant(kit::ButtonVariant::Primary).on_click(count).build(cx))
        .child(kit::Button("busy", "Busy").loading(busy).on_click(count).build(cx))
        .child(kit::Button("off", "Off").disabled().on_click(count).build(cx))
        .child(kit::Button("small", "S").size(kit::ButtonSize::Small).build(cx))
        .child(kit::switch_toggle(cx, "switch", on, [&](bool v, gui::Window&, gui::App&) { on = v; }))
        .child(kit::checkbox(cx, "check", checked, "Check", [&](bool v, gui::Window&, gui::App&) { checked = v; }))
        .child(kit::Button("plain", "Plain").variant(kit::ButtonVariant::Default).on_click(count).build(cx))
        .child(kit::slider(cx, "slider", value, {0, 100, 10}, [&](const kit::SliderEvent& e, gui::Window&, gui::App&) {
          // Each report updates the value, but only one marked done is stored. That separates the
          // steps of a drag from its final result.
          value = e.value;
          if (e.done) stored.push_back(e.value);
        }));
  });
  f.w->simulate_click("save");
  f.w->simulate_click("busy");
  f.w->simulate_click("off");
  f.w->simulate_click("plain");
  // Save and Plain count. The loading and the disabled button carry the same handler and must not
  // call it.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(f.w->bounds_of("small")->size.height, px(24));
  EXPECT_EQ(f.w->bounds_of("save")->size.height, px(32));
  f.w->simulate_click("switch");
  f.w->simulate_click("check");
  EXPECT_TRUE(on);
  EXPECT_TRUE(checked);
  auto b = *f.w->bounds_of("slider");
  // 43 % of a range of 0 to 100 is 43, which the step of 10 rounds to 40. A plain click is press
  // and release together, so it stores the value once.
  f.w->simulate_click_at({b.origin.x + b.size.width * 0.43f, b.center().y});
  EXPECT_EQ(value, 40.0f);
  EXPECT_EQ(stored, std::vector<float>{40.0f});
  // A drag reports as it goes, also off the track; the release reports the final value once.
  f.w->simulate_mouse_down({b.origin.x + b.size.width * 0.1f, b.center().y});
  // The pointer is 100 px below the track while the button is held. Only its horizontal position
  // counts, so 70 % gives 70, and nothing is stored until the release.
  f.w->simulate_mouse_move({b.origin.x + b.size.width * 0.7f, b.bottom() + px(100)}, gui::MouseButton::Left);
  EXPECT_EQ(value, 70.0f);
  EXPECT_EQ(stored.size(), 1u);
  f.w->simulate_mouse_up({b.origin.x + b.size.width * 0.7f, b.bottom() + px(100)});
  EXPECT_EQ(stored, (std::vector<float>{40.0f, 70.0f}));
  // A position 50 px beyond the right end is held to the maximum, also when the step is 0.
  EXPECT_EQ(kit::slider_value_at(b, b.right() + px(50), {0, 100, 0}), 100.0f);
}

TEST(PopupMenu, StaysInsideTheWindowNearItsEdgeAndKeepsItsWidthLimits) {
  Fixture f([&](gui::Window&, gui::App& cx) {
    return gui::div().size_full().child(kit::context_menu(cx, "all", gui::div().id("everywhere").w(px(1200)).h(px(740)), [](gui::Window&, gui::App&) {
      return std::vector<kit::MenuItem>{kit::MenuItem::action("x", "An item whose label is long enough to be cut at the maximum width", {}),
                                        kit::MenuItem::action("y", "Y", {})};
    }));
  });
  auto vp = f.w->window().viewport_size();
  // The target spans from 20 to 1220 across and from 20 to 760 down, so this click is 5 px inside
  // its far corner. A menu of the minimum width starting there would reach 1375.
  f.w->simulate_click_at({px(1215), px(755)}, gui::MouseButton::Right);
  f.w->draw();
  auto menu = kit::open_menu_of("context-menu-all", f.t.app());
  ASSERT_TRUE(menu);
  auto b = *f.w->bounds_of("popup-menu-" + std::to_string(menu->id()));
  EXPECT_LE(b.right(), vp.width);
  EXPECT_LE(b.bottom(), vp.height);
  // The long label would push the menu past 360 and has to be cut instead. Both this limit and the
  // minimum of 160 apply because the test passes no widths of its own.
  EXPECT_LE(b.size.width, px(360));
  EXPECT_GE(b.size.width, px(160));
}

TEST(PopupMenu, DrawsWithTheThemesOverlayBorderAndShadow) {
  Fixture f([&](gui::Window&, gui::App& cx) {
    return kit::context_menu(cx, "m", gui::div().id("target").w(px(200)).h(px(40)), [](gui::Window&, gui::App&) {
      return std::vector<kit::MenuItem>{kit::MenuItem::action("x", "X", {})};
    });
  });
  kit::Theme t = kit::Theme::dark();
  // Conspicuous values that let the quads and shadows of the overlay be picked out of the whole
  // scene by colour. The theme is set before the menu is opened, so the menu is drawn with it.
  t.popover_border = gui::rgb(0x123456);
  t.shadow = gui::rgba(0x65432180);
  kit::set_theme(f.t.app(), t);
  f.w->simulate_click("target", gui::MouseButton::Right);
  f.w->draw();
  const auto& scene = f.w->window().scene();
  bool border = std::any_of(scene.quads().begin(), scene.quads().end(), [&](const gui::Quad& q) {
    // The width is checked along with the colour, because a quad can carry a border colour without
    // drawing a border.
    return q.border_widths.top > 0 && q.border_colors.top == gui::rgb(0x123456).to_rgba();
  });
  bool shadow = std::any_of(scene.shadows().begin(), scene.shadows().end(),
                            [&](const gui::Shadow& s) { return s.color == gui::rgba(0x65432180).to_rgba(); });
  EXPECT_TRUE(border);
  EXPECT_TRUE(shadow);
  // Unset, the overlay border and the hover colours follow the base tokens.
  kit::Theme plain = kit::Theme::light();
  // In the light theme the popover border is left unset, so the accessor falls back to the plain
  // border, and the hover colour is the primary colour at 85 % opacity.
  EXPECT_EQ(plain.overlay_border(), plain.border);
  EXPECT_EQ(plain.primary_hover_color(), plain.primary.opacity(0.85f));
}

TEST(Controls, TooltipInTheThemeAfterADelay) {
  Fixture f([&](gui::Window&, gui::App& cx) { return kit::Button("save", "Save").tooltip("Save the file").build(cx); });
  f.w->simulate_hover("save");
  // Nothing shows at the moment of hovering. The tooltip must wait for its delay, which has passed
  // by 600 ms.
  EXPECT_FALSE(f.w->bounds_of("kit-tooltip"));
  f.t.advance_clock(std::chrono::milliseconds(600));
  EXPECT_TRUE(f.w->bounds_of("kit-tooltip"));
}

}  // namespace

namespace {

// While a menu is open the tooltips outside it wait; a row of the menu keeps its own, and once the
// menu has closed the others show again.
TEST(Controls, TooltipsOutsideAnOpenMenuWait) {
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto rows = [](gui::Window&, gui::App&) {
      // A custom row is used because it can contain an element with its own id and tooltip. Its
      // empty but present handler makes it an ordinary row that can be activated.
      return std::vector<kit::MenuItem>{kit::MenuItem::custom(
          "tipped", [](bool, gui::Window&, gui::App&) {
            return gui::AnyElement(gui::div().id("row-tip").w(px(120)).h(px(20)).tooltip(kit::tooltip("Row")));
          },
          [](gui::Window&, gui::App&) {})};
    };
    return gui::AnyElement(gui::div().flex_col().gap(px(10))
                               .child(kit::context_menu(cx, "area", gui::div().id("area").w(px(200)).h(px(40)), rows))
                               .child(kit::Button("save", "Save").tooltip("Save the file").build(cx)));
  });
  // Moves to an empty spot first, so the earlier tooltip ends and the hover starts its delay from
  // zero. Without that, a tooltip left over from the previous call could be taken for a new one.
  auto tooltip_after_hovering = [&](const char* id) {
    f.w->simulate_mouse_move({px(700), px(500)});
    f.w->simulate_hover(id);
    f.t.advance_clock(std::chrono::milliseconds(600));
    f.w->draw();
    return f.w->bounds_of("kit-tooltip").has_value();
  };
  // Shows that the button's tooltip works with no menu open. Otherwise its absence further down
  // would prove nothing.
  ASSERT_TRUE(tooltip_after_hovering("save"));
  f.w->simulate_click("area", gui::MouseButton::Right);
  f.w->draw();
  ASSERT_TRUE(kit::open_menu_of("context-menu-area", f.t.app()));
  EXPECT_FALSE(tooltip_after_hovering("save"));
  EXPECT_TRUE(tooltip_after_hovering("row-tip"));
  // Closes the menu from code, so no key or click disturbs the pointer state. The pending work is
  // then run before the menu is checked to be gone.
  kit::close_menu("context-menu-area", f.t.app());
  f.t.run_until_parked();
  ASSERT_FALSE(kit::open_menu_of("context-menu-area", f.t.app()));
  EXPECT_TRUE(tooltip_after_hovering("save"));
}

}  // namespace
