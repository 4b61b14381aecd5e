/*
 * Checks what kit::Root lays over a page (dialogs, sheets, popovers, notifications), the theme
 * values it hands down, and the scrollbars' arithmetic. Fixture wraps a test's body in a Page and
 * a Root and opens a window; overlays are then opened through with_root or the window-level kit
 * functions. Draws and clock steps are explicit, and results are read from bounds, focus, open
 * counts or the drawn scene. Some scrollbar tests skip drawing and write row heights straight into
 * the list's state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "gui/test_platform.h"
#include "kit/controls.h"
#include "kit/menu.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/scrollbar.h"
#include "kit/text_editor.h"
#include "kit/theme.h"

namespace {

using gui::px;
using namespace std::chrono_literals;

// The body runs on each render. Objects that must persist, such as text editors, are therefore
// created outside it or only on its first run.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) { return gui::div().size_full().p(px(20)).child(body(w, cx.app())); }
};

// The members depend on their order: the application comes first because the Root is made from it,
// and the window comes last so that it is destroyed first.
struct Fixture {
  gui::TestApp t;
  gui::Entity<kit::Root> root;
  std::optional<gui::TestWindow> w;
  // The comma expression runs the text input and dialog set-up before the Root is made. Menus are
  // not set up here; a test that needs them does it itself.
  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body)
      : root((kit::init_text_input(t.app()), kit::init_dialogs(t.app()),
              kit::Root::make(t.app(), gui::AnyView(t.app().new_entity<Page>([&](auto&) { return Page{std::move(body)}; }))))) {
    // A member cannot be captured by value under its own name, so this copy gives the closure its
    // own handle instead of a pointer to the fixture.
    auto r = root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  // Runs f inside an update of the application and of the Root, lets queued work finish, then
  // draws. Bounds of whatever f opened can be read as soon as this returns, but not yet inside f.
  template <class F>
  void with_root(F f) {
    t.app().update([&](gui::App& cx) { root.update(cx, [&](kit::Root& r, gui::Context<kit::Root>& c) { f(r, w->window(), c); }); });
    t.run_until_parked();
    w->draw();
  }
};

TEST(Dialogs, StackTrapFocusRebuildEachDrawAndCloseWithEscape) {
  std::optional<gui::Entity<kit::TextEditor>> page_field, dialog_field;
  int builds = 0, clicks = 0;
  Fixture f([&](gui::Window&, gui::App& cx) {
    // Made on the first run only. A new editor on each draw would drop the text and the focus that
    // the test relies on.
    if (!page_field) page_field = kit::TextEditor::make(cx, kit::EditorOptions::input());
    return gui::div().flex_col().child(gui::AnyView(*page_field))
        .child(kit::Button("behind", "Behind").on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++clicks; }).build(cx));
  });
  EXPECT_EQ(kit::root_of(f.w->window())->id(), f.root.id());
  // Gives the page's field the focus before a dialog opens, so that there is a place for it to
  // return to once the last dialog has closed.
  f.w->window().focus(page_field->read(f.t.app()).focus_handle());
  f.with_root([&](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({px(400)}, [&](gui::Window&, gui::App& cx) {
      ++builds;
      if (!dialog_field) dialog_field = kit::TextEditor::make(cx, kit::EditorOptions::input());
      return kit::DialogContent{"Rename", gui::AnyView(*dialog_field), kit::Button("ok", "OK").build(cx)};
    }, w, c);
  });
  EXPECT_EQ(f.w->bounds_of("dialog-1")->size.width, px(400));
  EXPECT_TRUE(f.w->bounds_of("dialog-title"));
  EXPECT_TRUE(f.w->bounds_of("dialog-footer"));
  int before = builds;
  f.w->window().refresh();
  // The refresh before this marks the window for rebuilding, so the draw cannot get by without
  // running the content closure again.
  f.w->draw();
  EXPECT_GT(builds, before);  // content is rebuilt on every draw
  // The page below takes no clicks; focus stays in the dialog.
  f.w->simulate_click("behind");
  EXPECT_EQ(clicks, 0);
  // Pushes the focus to the page against the dialog's will; after the draws below the dialog must
  // have taken it away again.
  f.w->window().focus(page_field->read(f.t.app()).focus_handle());
  f.w->draw();
  f.w->draw();
  EXPECT_FALSE(page_field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  // A second dialog stacks; Escape closes the top one only, in the "Dialog" context.
  f.with_root([&](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({px(300)}, [](gui::Window&, gui::App&) { return kit::DialogContent{"Sure?", "Really?", {}}; }, w, c);
  });
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 2u);
  // The last entry of the stack is the innermost context around the focus, where a key such as
  // Escape is looked up first.
  EXPECT_TRUE(f.w->window().context_stack().back().contains("Dialog"));
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  // The kit's close button closes it too, and so does the window's close-dialog operation.
  f.t.app().update([&](gui::App& cx) {
    EXPECT_TRUE(kit::open_dialog(f.w->window(), cx, {}, [](gui::Window&, gui::App&) { return kit::DialogContent{"Third", {}, {}}; }));
  });
  f.w->draw();
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 2u);
  // Without an id the top dialog closes. The count runs 1, 2, 1 with Escape, then 2, 1 here, and 0
  // after the close button.
  f.t.app().update([&](gui::App& cx) { EXPECT_TRUE(kit::close_dialog(f.w->window(), cx)); });
  f.w->draw();
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  f.w->simulate_click("dialog-close");
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 0u);
  // The focus goes back to the page's field only now that no dialog is left.
  EXPECT_TRUE(page_field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  f.w->simulate_click("behind");
  // Exactly one: the click made while the dialog was open was swallowed, not kept for later.
  EXPECT_EQ(clicks, 1);
}

// A dialog closed by its id leaves every other dialog alone: an id already closed closes nothing,
// one below the top goes without taking the top's focus, and the focus still finds its way back.
TEST(Dialogs, ClosingByIdClosesThatDialogOnly) {
  std::optional<gui::Entity<kit::TextEditor>> page_field;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!page_field) page_field = kit::TextEditor::make(cx, kit::EditorOptions::input());
    return gui::AnyElement(gui::div().child(gui::AnyView(*page_field)));
  });
  f.w->window().focus(page_field->read(f.t.app()).focus_handle());
  // Opens a dialog and returns its id once it has been drawn. The id starts at 0, the value the
  // test treats as "nothing was opened".
  auto open = [&](const char* title) {
    kit::DialogId id = 0;
    f.t.app().update([&](gui::App& cx) {
      id = kit::open_dialog(f.w->window(), cx, {}, [title](gui::Window&, gui::App&) { return kit::DialogContent{title, {}, {}}; });
    });
    f.w->draw();
    return id;
  };
  // Returns whether a dialog was closed, after queued work and a draw, so focus and bounds are up
  // to date for the checks that follow.
  auto close = [&](kit::DialogId id) {
    bool closed = false;
    f.t.app().update([&](gui::App& cx) { closed = kit::close_dialog(f.w->window(), cx, id); });
    f.t.run_until_parked();
    f.w->draw();
    return closed;
  };
  kit::DialogId first = open("First");
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(close(first));
  EXPECT_FALSE(close(first));  // a late second close
  kit::DialogId second = open("Second");
  // The first dialog's id is used again while another one is open. It must match nothing, so ids
  // may not be reused for a newer dialog, and a stale id must not fall back to the top one.
  EXPECT_FALSE(close(first));
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  // The element's id is "dialog-" followed by the dialog's id, which shows which of them is still
  // drawn.
  EXPECT_TRUE(f.w->bounds_of("dialog-" + std::to_string(second)));

  kit::DialogId third = open("Third");
  EXPECT_TRUE(close(second));  // below the top
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  EXPECT_TRUE(f.w->bounds_of("dialog-" + std::to_string(third)));
  // Something still has the focus and it is not the page's field, so closing the lower dialog did
  // not send the focus back too early.
  EXPECT_TRUE(f.w->window().focused().has_value());
  EXPECT_FALSE(page_field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  f.t.app().update([&](gui::App& cx) { EXPECT_TRUE(kit::dialog_open(f.w->window(), cx, third)); });
  EXPECT_TRUE(close(third));
  f.t.app().update([&](gui::App& cx) { EXPECT_FALSE(kit::dialog_open(f.w->window(), cx, third)); });
  // The third dialog was opened over the second, which is gone by now, so the focus has to find
  // its way past it to the page's field.
  EXPECT_TRUE(page_field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
}

// An open dialog whose field has the focus is still: it asks for no frame of its own.
TEST(Dialogs, AnOpenDialogAsksForNoFurtherFrames) {
  std::optional<gui::Entity<kit::TextEditor>> field;
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  f.t.app().update([&](gui::App& cx) {
    kit::open_dialog(f.w->window(), cx, {}, [&field](gui::Window& w, gui::App& app) {
      // The editor is made and focused on the first build only; later builds reuse it and leave
      // the focus alone.
      if (!field) {
        field = kit::TextEditor::make(app, kit::EditorOptions::input());
        field->read(app).focus(w);
      }
      return kit::DialogContent{"Name", gui::AnyView(*field), {}};
    });
  });
  // Lets the frames that opening and focusing may ask for go by, so that the check below sees a
  // dialog at rest.
  for (int i = 0; i < 3; ++i) f.w->draw();
  ASSERT_TRUE(field && field->read(f.t.app()).focus_handle().is_focused(f.w->window()));
  // The cast holds because TestApp opened this window. The flag is cleared by hand, so after one
  // more draw it tells whether that draw asked for another frame.
  auto& platform = static_cast<gui::TestPlatformWindow&>(f.w->window().platform_window());
  platform.frame_requested = false;
  f.w->draw();
  EXPECT_FALSE(platform.frame_requested);
}

// A menu opened from inside a dialog is the first to hear Escape; the dialog closes on the next.
// A dialog that closes with its menu open takes the menu with it: a dialog opened later with the
// same dropdown shows none of the old one.
TEST(Dialogs, AMenuInADialogClosesFirstAndGoesWithItsDialog) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  // The fixture sets up text input and dialogs only, and the dropdown needs the menus as well.
  kit::init_menus(f.t.app());
  std::vector<std::string> picked;
  // Each call opens a new dialog whose dropdown has the same id, "status". That shared id is what
  // could let an old menu show up again in a later dialog.
  auto open = [&] {
    f.t.app().update([&](gui::App& cx) {
      kit::open_dialog(f.w->window(), cx, {}, [&picked](gui::Window&, gui::App& app) {
        auto pick = kit::dropdown_menu(app, "status", gui::div().w(px(80)).h(px(24)).child("Backlog"), [&picked](gui::Window&, gui::App&) {
          return std::vector<kit::MenuItem>{kit::MenuItem::action("todo", "Todo", [&picked](gui::Window&, gui::App&) { picked.push_back("todo"); })};
        });
        return kit::DialogContent{"New", std::move(pick), {}};
      });
    });
    f.w->draw();
  };
  // A dropdown's menu is recorded under "dropdown-menu:" plus the dropdown's id.
  auto menu_open = [&] { return kit::open_menu_of("dropdown-menu:status", f.t.app()).has_value(); };
  open();
  f.w->simulate_click("status");
  ASSERT_TRUE(menu_open());
  f.w->draw();
  // With the menu drawn, its context is the innermost one, inside that of the dialog, and so it
  // gets Escape first.
  EXPECT_TRUE(f.w->window().context_stack().back().contains("PopupMenu"));
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 0u);

  open();
  f.w->simulate_click("status");
  ASSERT_TRUE(menu_open());
  // Closes the dialog from code while its menu is open, so no Escape has had the chance to close
  // the menu beforehand.
  f.t.app().update([&](gui::App& cx) { kit::close_dialog(f.w->window(), cx); });
  f.t.run_until_parked();
  f.w->draw();
  EXPECT_FALSE(menu_open());
  open();
  // The new dialog has been drawn by open(), so a menu left over from the old one would have its
  // item in this frame.
  EXPECT_FALSE(f.w->bounds_of("menu-item-todo"));
  EXPECT_FALSE(menu_open());
  EXPECT_TRUE(picked.empty());
}

TEST(Dialogs, CloseButtonCanBeSwitchedOffAndTheTitleSlotTakesAnElement) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    kit::DialogOptions o;
    // The test changes this one option and leaves the others at their defaults.
    o.close_button = false;
    r.open_dialog(o, [](gui::Window&, gui::App&) {
      return kit::DialogContent{gui::div().id("own-title").text_size(px(13)).child("Own"), "Body", {}};
    }, w, c);
  });
  EXPECT_TRUE(f.w->bounds_of("own-title"));
  EXPECT_FALSE(f.w->bounds_of("dialog-close"));
  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    // Closing and opening happen in one update with no draw between, so the next frame goes
    // straight from the first dialog to the second.
    r.close_dialog(w, c);
    r.open_dialog({}, [](gui::Window&, gui::App&) { return kit::DialogContent{{}, "No title", {}}; }, w, c);
  });
  EXPECT_TRUE(f.w->bounds_of("dialog-close"));
  // An empty title leaves out the title element altogether, while the close button stays.
  EXPECT_FALSE(f.w->bounds_of("dialog-title"));
}

TEST(Root, TheThemesInterfaceSizeIsTheWindowsRem) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("half").w(gui::rems(0.5f)).h(px(10))); });
  kit::Theme t = kit::Theme::dark();
  t.font_size = px(20);  // a zoomed interface
  kit::set_theme(f.t.app(), t);
  f.w->window().refresh();
  f.w->draw();
  EXPECT_EQ(f.w->window().rem_size(), px(20));
  // Half a rem at a rem of 20 px is 10 px. A width set in rems thus follows the theme's font size.
  EXPECT_EQ(f.w->bounds_of("half")->size.width, px(10));
}

// A press on the dialog's own surface (its title, the space around its content) leaves the keys
// with the field that had them: typing and Enter still reach it.
TEST(Dialogs, APressOnTheDialogsTitleKeepsTheFieldTypedInto) {
  std::optional<gui::Entity<kit::TextEditor>> field;
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  // The editor is made here and not in the content closure, because the test needs it before the
  // dialog's first draw.
  field = kit::TextEditor::make(f.t.app(), kit::EditorOptions::input());
  f.with_root([&](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({px(400)}, [&](gui::Window&, gui::App&) { return kit::DialogContent{"Rename", gui::AnyView(*field), {}}; }, w, c);
  });
  f.w->window().focus(field->read(f.t.app()).focus_handle());
  f.w->draw();
  for (const char* place : {"dialog-title", "dialog-body"}) {
    auto b = *f.w->bounds_of(place);
    // 2 px in from the corner lands on the surface itself, not on the text or the field further
    // inside.
    f.w->simulate_click_at({b.origin.x + px(2), b.origin.y + px(2)});
    f.w->draw();
    EXPECT_TRUE(field->read(f.t.app()).focus_handle().is_focused(f.w->window())) << place;
  }
  f.w->simulate_input("typed");
  // The text arriving shows that the field still takes input, which is more than being reported as
  // focused.
  EXPECT_EQ(field->read(f.t.app()).text(), "typed");
}

// The order checked is first field, second field, Cancel, Save, the dialog's close button and the
// first field again. The page's button and the busy one must not turn up in it.
TEST(Dialogs, TabReachesEveryFieldAndButtonOfTheDialogOnly) {
  std::vector<gui::Entity<kit::TextEditor>> fields;
  int saved = 0;
  Fixture f([](gui::Window&, gui::App& cx) {
    return gui::AnyElement(gui::div().child(kit::Button("behind", "Behind").on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {}).build(cx)));
  });
  for (int i = 0; i < 2; ++i) fields.push_back(kit::TextEditor::make(f.t.app(), kit::EditorOptions::input()));
  f.with_root([&](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({}, [&](gui::Window&, gui::App& cx) {
      auto footer = gui::div().flex().child(kit::Button("cancel", "Cancel").on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {}).build(cx))
                        .child(kit::Button("save", "Save").on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++saved; }).build(cx))
                        .child(kit::Button("busy", "Busy").loading().build(cx));
      return kit::DialogContent{"Two fields", gui::div().flex_col().child(gui::AnyView(fields[0])).child(gui::AnyView(fields[1])),
                                std::move(footer)};
    }, w, c);
  });
  const kit::Theme& theme = kit::theme(f.t.app());
  // Fields are asked for their focus directly. The buttons offer no handle here, so for them the
  // test looks for the drawn ring instead.
  auto field = [&](int i) { return fields[std::size_t(i)].read(f.t.app()).focus_handle().is_focused(f.w->window()); };
  // A ring: the button's border turns to the theme's ring colour.
  auto ringed = [&](const char* id) {
    // Finds the button's quad by its left edge and width. Scene values are compared with layout
    // values as they are, which holds at a scale factor of 1.
    auto b = *f.w->bounds_of(id);
    for (const auto& q : f.w->scene().quads())
      if (q.bounds.origin.x == b.origin.x.value && q.bounds.size.width == b.size.width.value && q.border_colors.top == theme.ring.to_rgba() && q.border_widths.top > 0)
        return true;
    return false;
  };
  f.w->simulate_keystrokes("tab");
  EXPECT_TRUE(field(0));
  f.w->simulate_keystrokes("tab");
  EXPECT_TRUE(field(1));
  EXPECT_FALSE(ringed("cancel"));
  f.w->simulate_keystrokes("tab");
  // The ring is read from the scene, so a draw has to follow the key press; the focus checks on
  // the fields need none.
  f.w->draw();
  EXPECT_TRUE(ringed("cancel"));
  f.w->simulate_keystrokes("tab");
  f.w->draw();
  EXPECT_FALSE(ringed("cancel"));
  EXPECT_TRUE(ringed("save"));
  f.w->simulate_keystrokes("enter");  // Enter on a focused button clicks it
  EXPECT_EQ(saved, 1);
  // The dialog's own close button comes last (the busy button is no stop); then the first again.
  f.w->simulate_keystrokes("tab");
  f.w->draw();
  EXPECT_TRUE(ringed("dialog-close"));
  f.w->simulate_keystrokes("tab");
  EXPECT_TRUE(field(0));
  // Three steps back from the first field pass the close button, then Save, and end on Cancel.
  f.w->simulate_keystrokes("shift-tab shift-tab shift-tab");
  f.w->draw();
  EXPECT_TRUE(ringed("cancel"));
  f.w->simulate_keystrokes("shift-tab");
  EXPECT_TRUE(field(1));
  f.w->simulate_input("typed");
  // The input went to the field reached by going backwards, so the focus there is real in both
  // directions.
  EXPECT_EQ(fields[1].read(f.t.app()).text(), "typed");
}

// A primary button has a fill of its own, so its ring is drawn outside the button as shadows and
// has to be measured there instead of on the border.
TEST(Dialogs, AFocusedPrimaryButtonShowsItsRingApartFromItsFill) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("page").size_full()); });
  f.with_root([&](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({}, [&](gui::Window&, gui::App& cx) {
      auto go = kit::Button("go", "Go").variant(kit::ButtonVariant::Primary);
      go.on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {});
      return kit::DialogContent{"Go", gui::div(), gui::div().child(go.build(cx))};
    }, w, c);
  });
  const kit::Theme& theme = kit::theme(f.t.app());
  auto b = *f.w->bounds_of("go");
  // The opaque ring colour reaches 4 px past the button, the page's colour 2 px: a ring with a gap.
  auto reaches = [&](gui::Hsla color) {
    // Returns how far a shadow of this colour sticks out on each side: one 8 px wider than the
    // button reaches 4. It must also extend above and below the button, so shadows that merely
    // share the colour are passed over. 0 means none was found.
    auto want = color.to_rgba();
    for (const auto& s : f.w->scene().shadows())
      if (s.color == want && s.bounds.origin.y < b.origin.y.value && s.bounds.origin.y + s.bounds.size.height > b.origin.y.value + b.size.height.value &&
          s.bounds.size.width > b.size.width.value)
        return (s.bounds.size.width - b.size.width.value) / 2;
    return 0.0f;
  };
  // Presses Tab until the ring appears, at most four times, so the test does not depend on how
  // many stops come before the button.
  for (int i = 0; i < 4 && reaches(theme.ring) == 0; ++i) {
    f.w->simulate_keystrokes("tab");
    f.w->draw();
  }
  EXPECT_FLOAT_EQ(reaches(theme.ring), 4);
  // The page's colour covers the first 2 px around the button and the ring's reaches 4, so the
  // visible ring is the outer 2 px.
  EXPECT_FLOAT_EQ(reaches(theme.background), 2);
}

TEST(Dialogs, SheetClosesOnAClickOutsideAndPopoverOnEscape) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("page").size_full()); });
  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_sheet(px(320), [](gui::Window&, gui::App&) { return kit::DialogContent{"Details", "Body", {}}; }, w, c);
  });
  // A sheet is a dialog to the Root: it takes a dialog id and counts in dialog_count().
  auto sheet = *f.w->bounds_of("dialog-1");
  EXPECT_EQ(sheet.right(), f.w->window().viewport_size().width);
  // The sheet is 320 px wide and flush with the right edge, so a point near the top left corner is
  // outside it.
  f.w->simulate_click_at({px(50), px(50)});
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 0u);

  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_popover("info", {px(100), px(100)}, [](gui::Window&, gui::App&) { return gui::AnyElement("Popover text"); }, w, c);
  });
  // Opened from code, without a trigger, the popover's corner stands exactly at the position
  // given.
  EXPECT_EQ(f.w->bounds_of("popover-info")->origin, (gui::Point<gui::Pixels>{px(100), px(100)}));
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(f.root.read(f.t.app()).popover_open());
}

TEST(Popovers, EscapeClosesAHoverCardAndTheFieldKeepsItsFocus) {
  std::optional<gui::Entity<kit::TextEditor>> field;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!field) field = kit::TextEditor::make(cx, kit::EditorOptions::input());
    auto card = [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("card-body").size(px(40))); };
    return gui::div().flex_col().gap(px(60)).child(gui::AnyView(*field))
        .child(kit::hover_card(cx, "pr", gui::div().id("pill").w(px(60)).h(px(20)), card, 100ms))
        .child(gui::div().id("away").size(px(40)));
  });
  auto focused = [&] { return field->read(f.t.app()).focus_handle().is_focused(f.w->window()); };
  // Draws first, since closing the card becomes visible in the bounds only with the next frame.
  auto card_shown = [&] {
    f.w->draw();
    return f.w->bounds_of("popover-pr").has_value();
  };
  f.w->window().focus(field->read(f.t.app()).focus_handle());
  f.w->simulate_input("ab");
  f.w->simulate_hover("pill");
  f.t.advance_clock(150ms);
  ASSERT_TRUE(card_shown());
  EXPECT_TRUE(focused()) << "a hover card takes no focus";

  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(card_shown());
  EXPECT_TRUE(focused());
  f.w->simulate_input("c");
  // "c" was appended to "ab", so Escape closed the card without touching the field's text, caret
  // or focus.
  EXPECT_EQ(field->read(f.t.app()).text(), "abc");
  // Five times the card's delay with the pointer unmoved: resting on the pill must not count as a
  // new hover.
  f.t.advance_clock(500ms);
  EXPECT_FALSE(card_shown()) << "the pointer still resting on the pill does not reopen it";

  // Over a dialog, the first Escape closes the card and the second the dialog.
  f.w->simulate_hover("away");
  // Takes the pointer off the first pill and lets time pass, so that its card plays no part in
  // what follows.
  f.t.advance_clock(500ms);
  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.open_dialog({px(300)}, [](gui::Window&, gui::App& cx) {
      auto card = [](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().size(px(40))); };
      return kit::DialogContent{"Dialog", kit::hover_card(cx, "in-dialog", gui::div().id("dialog-pill").size(px(30)), card, 100ms), {}};
    }, w, c);
  });
  f.w->simulate_hover("dialog-pill");
  f.t.advance_clock(150ms);
  f.w->draw();
  ASSERT_TRUE(f.w->bounds_of("popover-in-dialog"));
  f.w->simulate_keystrokes("escape");
  f.w->draw();
  EXPECT_FALSE(f.w->bounds_of("popover-in-dialog"));
  // The first Escape was used up by the card, so the dialog is still open.
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 1u);
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(f.root.read(f.t.app()).dialog_count(), 0u);
  // After card and dialog have both gone, the focus is back in the page's field.
  EXPECT_TRUE(focused());
}

// Times count from the push. "Copied" was given 1000 ms and is gone at 1500, while "Saved", with
// the default time, is still drawn at 3900 and gone at 4500.
TEST(Notifications, StackAndTimeOut) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  f.with_root([](kit::Root& r, gui::Window& w, gui::Context<kit::Root>& c) {
    r.push_notification("Saved", c);
    EXPECT_TRUE(kit::push_notification(w, c.app(), "Copied", 1000ms));  // through the window
  });
  auto a = *f.w->bounds_of("notification-1"), b = *f.w->bounds_of("notification-2");
  // The newer notification stands below the older one; the 1 px of slack lets their edges meet.
  EXPECT_LT(a.bottom(), b.top() + px(1));
  f.t.advance_clock(1500ms);
  f.w->draw();
  // Only the text without a time of its own is left, so each notification runs on its own clock.
  EXPECT_EQ(f.root.read(f.t.app()).notifications(), std::vector<gui::SharedString>{"Saved"});
  f.t.advance_clock(2400ms);  // fading out, still shown
  f.w->draw();
  EXPECT_TRUE(f.w->bounds_of("notification-1"));
  f.t.advance_clock(600ms);
  f.w->draw();
  EXPECT_TRUE(f.root.read(f.t.app()).notifications().empty());
  EXPECT_FALSE(f.w->bounds_of("notification-1"));
}

// A notification's line breaks are kept: a command given on its own line stands below the text,
// an empty line between.
TEST(Notifications, EachLineOfTheTextIsALineOfItsOwn) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  f.with_root([](kit::Root& r, gui::Window&, gui::Context<kit::Root>& c) { r.push_notification("Copied.\n\nsudo install", c); });
  f.w->draw();
  // Notifications are numbered in the order pushed, so the three-line text is 1 and the single
  // line pushed after it is 2.
  const auto one = *f.w->bounds_of("notification-1");
  f.with_root([](kit::Root& r, gui::Window&, gui::Context<kit::Root>& c) { r.push_notification("Copied.", c); });
  f.w->draw();
  const auto single = *f.w->bounds_of("notification-2");
  // A factor of 1.5 is well short of three full lines but more than a single line could reach.
  EXPECT_GT(one.size.height.value, single.size.height.value * 1.5f) << "three lines, not one";
}

TEST(Scrollbars, ThumbFollowsTheHandleAndDragsIt) {
  gui::ScrollHandle handle;
  Fixture f([&](gui::Window&, gui::App&) {
    // The rows must not shrink, or 50 of them would be squeezed into the 400 px area and there
    // would be nothing to scroll.
    auto col = gui::div().flex_none().flex_col();
    for (int i = 0; i < 50; ++i) col.child(gui::div().flex_none().h(px(40)).child("row " + std::to_string(i)));
    return gui::div().w(px(300)).h(px(400)).child(kit::scrollable("area", std::move(col), handle));
  });
  f.w->draw();
  auto m = kit::scroll_model(handle);
  // 50 rows of 40 px.
  EXPECT_EQ(m.content(), px(2000));
  auto bar = *f.w->bounds_of("area.scrollbar");
  auto th = kit::thumb_for(m, bar.size.height);
  ASSERT_TRUE(th);
  EXPECT_EQ(th->start, px(0));
  // The view is 400 of 2000 px, so the thumb takes 400 * 400 / 2000 = 80 px of the track.
  EXPECT_EQ(th->length, px(80));  // a fifth of the content shows
  // Press on the track's far end: the thumb centres there, at the bottom.
  f.w->simulate_mouse_down({bar.center().x, bar.bottom() - px(1)});
  f.w->simulate_mouse_up({bar.center().x, bar.bottom() - px(1)});
  // The furthest offset is 2000 - 400 = 1600. Centring the thumb on the press would put it past
  // the track's end, so it is held there.
  EXPECT_EQ(handle.offset().y, px(1600));
  // A held thumb follows the pointer off the bar, until it is let go.
  f.w->draw();
  // The thumb now covers 320 to 400 on the track, so this press at 360 takes it by its middle, 40
  // px below its top.
  f.w->simulate_mouse_down({bar.center().x, bar.bottom() - px(40)});
  f.w->simulate_mouse_move({bar.left() - px(150), bar.top()}, gui::MouseButton::Left);
  EXPECT_EQ(handle.offset().y, px(0));
  f.w->simulate_mouse_move({bar.left() - px(150), bar.top() + px(160)}, gui::MouseButton::Left);
  // The pointer is at 160 and holds the thumb 40 px down, so the thumb starts at 120. The track
  // has 320 px of travel for 1600 px of content, 5 for 1, which gives 600.
  EXPECT_EQ(handle.offset().y, px(600));
  f.w->simulate_mouse_up({bar.left() - px(150), bar.top() + px(160)});
  f.w->simulate_mouse_move({bar.left() - px(150), bar.bottom()});
  // The button was released before this last move, so the pointer no longer carries the thumb
  // along.
  EXPECT_EQ(handle.offset().y, px(600));
  // Fits: no thumb.
  kit::ScrollModel small{[] { return px(100); }, [] { return px(80); }, [] { return px(0); }, [](gui::Pixels) {}};
  // A model is a set of functions, so thumb_for can be tried without a window or a list behind it.
  EXPECT_FALSE(kit::thumb_for(small, px(100)));
  // A uniform list's handle.
  gui::UniformListScrollHandle list;
  // Sets the figures that a draw would otherwise measure, so that the list can be tested without a
  // window.
  list.s_->item_height = px(20);
  list.s_->viewport = px(100);
  auto lm = kit::scroll_model(list, 100);
  lm.set_offset(px(5000));
  // 100 rows of 20 px make 2000; less the view of 100 that leaves 1900, and the 5000 asked for is
  // cut down to it.
  EXPECT_EQ(list.offset(), px(1900));
}

TEST(Scrollbars, ADrawnListStateScrollsToItsLastRowDespiteOverdraw) {
  // The list draws 200 px of rows beyond its view. Those rows must not count as visible, or the
  // thumb would be too long and the last row out of reach.
  gui::ListState list(100, [](std::size_t i, gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().h(px(40)).child("row " + std::to_string(i)));
  }, px(200));
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::div().relative_().w(px(300)).h(px(400)).child(gui::list(list).size_full())
        .child(kit::vertical_scrollbar("rows.scrollbar", kit::scroll_model(list)));
  });
  f.w->draw();
  auto bar = *f.w->bounds_of("rows.scrollbar");
  auto th = kit::thumb_for(kit::scroll_model(list), bar.size.height);
  ASSERT_TRUE(th);
  // 100 rows of 40 px make 4000, so the thumb is 400 * 400 / 4000 = 40 px long.
  EXPECT_EQ(th->length, px(40));  // a tenth of the rows shows
  // 10 px down is inside the 40 px thumb, so this takes hold of it where it is instead of jumping
  // along the track.
  f.w->simulate_mouse_down({bar.center().x, bar.top() + px(10)});
  f.w->simulate_mouse_move({bar.center().x, bar.bottom() + px(50)}, gui::MouseButton::Left);
  f.w->simulate_mouse_up({bar.center().x, bar.bottom() + px(50)});
  f.w->draw();
  EXPECT_TRUE(list.bounds_for_item(99));
  // Ten rows fill the 400 px view, so with row 99 at the bottom the top row is 90, with nothing
  // cut off.
  EXPECT_EQ(list.scroll_top(), (gui::ListState::ScrollTop{90, px(0)}));
}

TEST(Scrollbars, AScrollableAreaInACappedColumnScrollsWithinTheCap) {
  gui::ScrollHandle handle;
  Fixture f([&](gui::Window&, gui::App&) {
    auto col = gui::div().flex_none().flex_col();
    for (int i = 0; i < 30; ++i) col.child(gui::div().flex_none().h(px(40)).child("line " + std::to_string(i)));
    // The column has a maximum height but no fixed one, so the scrollable area has to shrink to
    // the cap by itself instead of growing with its rows.
    return gui::div().w(px(300)).flex().flex_col().max_h(px(200)).child(kit::scrollable("capped", std::move(col), handle));
  });
  f.w->draw();
  ASSERT_TRUE(f.w->bounds_of("capped"));
  EXPECT_EQ(f.w->bounds_of("capped")->size.height, px(200));
  // 30 rows of 40 px make 1200, and 200 of them show, which leaves 1000 to scroll.
  EXPECT_EQ(handle.max_offset().height, px(1000));
}

TEST(Scrollbars, ListStateModelEstimatesUnmeasuredRows) {
  gui::ListState list(10, [](std::size_t, gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  // Heights are written as if four rows had been drawn; the other six stay unmeasured.
  for (std::size_t i = 0; i < 4; ++i) list.s_->heights[i] = px(30);
  auto m = kit::scroll_model(list);
  EXPECT_EQ(m.content(), px(300));  // six unmeasured rows count as the average, 30
  m.set_offset(px(95));
  // 95 is three rows of 30 and 5 px into the fourth, which has index 3.
  EXPECT_EQ(list.scroll_top(), (gui::ListState::ScrollTop{3, px(5)}));
  EXPECT_EQ(m.offset(), px(95));

  // Measured and unmeasured rows mixed, above and below the top row (the average is 20).
  gui::ListState mixed(5, [](std::size_t, gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  mixed.s_->heights[0] = px(10);
  mixed.s_->heights[2] = px(30);
  auto mm = kit::scroll_model(mixed);
  // The measured rows are 10 and 30, so the other three count as 20 each: 10 + 20 + 30 + 20 + 20 =
  // 100.
  EXPECT_EQ(mm.content(), px(100));
  mm.set_offset(px(45));
  // Rows 0 and 1 take 10 + 20 = 30 px, so 45 falls 15 px into row 2.
  EXPECT_EQ(mixed.scroll_top(), (gui::ListState::ScrollTop{2, px(15)}));
  EXPECT_EQ(mm.offset(), px(45));
  mm.set_offset(px(1000));  // past the end: stays where it was
  EXPECT_EQ(mixed.scroll_top(), (gui::ListState::ScrollTop{2, px(15)}));
}

// The list keeps running totals of its heights; after every kind of change the bar's figures
// match a walk over the rows, and a position maps to the row a walk finds.
TEST(Scrollbars, ListStateModelTotalsFollowEveryChange) {
  gui::ListState list(40, [](std::size_t, gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  auto m = kit::scroll_model(list);
  // The list's own container, not a copy: writes made here must reach its running totals. It is
  // still used after the splices and the reset below.
  auto& heights = list.s_->heights;
  // The reference result, summed afresh from the rows. With nothing measured a row counts as 20
  // px, so the first check expects 40 * 20 = 800.
  struct Walk {
    float average = 20, content = 0;
  };
  auto walk = [&] {
    float known = 0;
    std::size_t n = 0;
    // Reading through as_const picks the container's const access, so the walk cannot change the
    // heights it is checking.
    for (const auto& h : std::as_const(heights))
      if (h) known += h->value, ++n;
    Walk w;
    if (n) w.average = known / float(n);
    for (const auto& h : std::as_const(heights)) w.content += h ? h->value : w.average;
    return w;
  };
  // Compares the model with a fresh walk, then goes down the rows in order, keeping in y the top
  // of the current one. It moves the list's scroll position, which the next step does not rely on.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const Walk w = walk();
    EXPECT_FLOAT_EQ(m.content().value, w.content);
    // Every row's top, and a point inside it, map to that row; the offset reads them back.
    float y = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
      const float h = heights[i].value_or(px(w.average)).value;
      // A row of 1 px or less has no point 1 px below its top that is still inside it. Row 9, at
      // 0.5 px, is skipped for this reason, but its height still adds to y.
      if (h > 1) {
        m.set_offset(px(y + 1));
        EXPECT_EQ(list.scroll_top().item_ix, i);
        EXPECT_NEAR(list.scroll_top().offset_in_item.value, 1, 1e-3);
        EXPECT_NEAR(m.offset().value, y + 1, 1e-3);
      }
      y += h;
    }
  };
  check("none measured");
  // Every third row is measured, each with a different height, so a total that is off by one row
  // shows up as a wrong sum.
  for (std::size_t i = 0; i < 40; i += 3) heights[i] = px(10 + float(i));
  check("some measured");
  // Three kinds of change: a measured row gets a new height, another loses its height and falls
  // back to the average, and a third is written through set().
  heights[3] = px(80);
  heights[6] = std::nullopt;
  heights.set(9, px(0.5f));
  check("heights changed, one forgotten");
  // The end is exclusive: rows 5 to 11 go and three unmeasured ones take their place, so 40 rows
  // become 36.
  list.splice(5, 12, 3);
  check("rows replaced");
  list.splice(0, 0, 4);
  check("rows inserted at the top");
  // The end lies far past the last row, so this removes whatever there is from row 30 on.
  list.splice(30, 100, 0);
  check("rows removed at the end");
  // Here the heights are written through iterators, which have to keep the totals right just as
  // indexing does.
  std::fill(heights.begin(), heights.end(), px(25));
  check("all measured");
  heights[24] = px(40);
  // One row becomes three ahead of the 40 px row, which moves from 24 to 26 and has to take its
  // height along.
  list.splice(20, 21, 3);
  check("rows replaced near the end");
  std::fill(heights.begin(), heights.end(), std::nullopt);
  check("all forgotten");
  // The list starts over with seven rows and no heights; the one written next is the only measured
  // row.
  list.reset(7);
  heights[2] = px(33);
  check("reset");
  // The wheel counts rows not yet measured at the first measured height.
  list.scroll_to({0, px(0)});
  list.scroll_by(px(70));
  // Row 2 is the only measured one, at 33 px. Rows 0 and 1 count as 33 each, 66 in all, so 70 ends
  // 4 px into row 2.
  EXPECT_EQ(list.scroll_top(), (gui::ListState::ScrollTop{2, px(4)}));
}

}  // namespace

namespace {

// The font of the first glyph drawn inside the element `id`.
std::optional<gui::FontId> font_inside(gui::TestWindow& w, const char* id) {
  // Empty when the element was not drawn or has no glyph inside it, so a caller has to tell that
  // case from a real font.
  auto area = w.bounds_of(id);
  if (!area) return std::nullopt;
  // Sprites are placed in device pixels and bounds in logical ones, so positions are divided by
  // the scale before they are compared.
  const float s = w.window().scale_factor();
  for (const auto& sprite : w.scene().monochrome_sprites()) {
    // Sprites with another source than a glyph have no font and are passed over.
    const auto* glyph = std::get_if<gui::RenderGlyphParams>(&sprite.source);
    if (!glyph) continue;
    // Tests a point 1 px in from the sprite's corner, so a glyph that starts right on the
    // element's edge still counts as inside.
    const gui::Point<gui::Pixels> at{px(sprite.bounds.origin.x / s + 1), px(sprite.bounds.origin.y / s + 1)};
    if (area->contains(at)) return glyph->font;
  }
  return std::nullopt;
}

// An overlay is laid out apart from the element that raised it; it still draws its text in the
// program's font, not the bare default.
TEST(Root, OverlaysTakeTheThemesFont) {
  gui::TestApp t;
  // Works on a copy of the current theme and sets it before the window opens, so the first frame
  // already uses the font.
  kit::Theme theme = kit::theme(t.app());
  theme.font_family = "Inter";
  kit::set_theme(t.app(), theme);
  auto page = t.app().new_entity<Page>([](auto&) {
    return Page{[](gui::Window&, gui::App&) {
      // The overlay is placed at a fixed point away from the page's text, so the two areas do not
      // pick up each other's glyphs. Neither element names a font itself.
      return gui::AnyElement(gui::div().flex_col()
          .child(gui::div().id("page-text").child("Page"))
          .child(gui::deferred(gui::anchored().position({px(200), px(200)}).child(gui::div().id("overlay-text").child("Over")))));
    }};
  });
  auto root = kit::Root::make(t.app(), gui::AnyView(page));
  gui::TestWindow w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  w.draw();
  auto in_page = font_inside(w, "page-text");
  // Without this check two empty results would compare equal below, and the test would pass with
  // no text drawn at all.
  ASSERT_TRUE(in_page);
  EXPECT_EQ(font_inside(w, "overlay-text"), in_page);
}

}  // namespace
