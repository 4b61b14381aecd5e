/*
 * Drives popup and context menus through a simulated window and checks what is painted, what runs
 * and when a menu closes. Most tests build a Fixture whose right-click target asks for its entries
 * at opening time, then click rows by their label-based ids and compare the log of actions.
 * Painted results are read from the sprites of the last draw, so input has to be followed by a
 * draw, and by running pending work where a menu closes. The open-menu count, the zoom and the
 * chord keys are reached without a fixture, so tests compare against a starting value or restore
 * what they set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "../support/scene_text.h"
#include "kit/kit.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/menu/menu.h"
#include "views/ui/page_link.h"

namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;
using gui::px;
using menu::MenuEntry;

// A root view whose content comes from a stored function, called again on each render, so a test
// can supply a tree without its own view type.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().p(px(20)).flex_col().gap(px(10)).child(body(w, cx.app()));
  }
};

// A window with one context-menu target. Its callbacks hold `this`, so a Fixture has to stay where
// it was built. The app is declared first and is therefore destroyed last, after the window that
// belongs to it.
struct Fixture {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  std::vector<std::string> log;
  std::function<std::vector<MenuEntry>()> entries;
  explicit Fixture(std::function<std::vector<MenuEntry>()> make_entries = {}) : entries(std::move(make_entries)) {
    kit::init_text_input(t.app());
    kit::init_menus(t.app());
    auto page = t.app().new_entity<Page>([this](auto&) {
      return Page{[this](gui::Window&, gui::App& cx) {
        // The factory reads `entries` through `this` at the time it is called, so a test may
        // change the captured variables between two openings and get a different menu.
        return kit::context_menu(cx, "target", gui::div().id("target").w(px(200)).h(px(40)),
                                 menu::factory([this](gui::Window&, gui::App&) { return entries(); }));
      }};
    });
    w.emplace(t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }));
    // The first draw gives "target" its bounds, which open() needs to find it.
    w->draw();
  }
  // Returns a handler that appends `s` to the log, so the log shows both which entries ran and how
  // often.
  menu::ClickFn note(std::string s) {
    return [this, s](const gui::ClickEvent&, gui::Window&, gui::App&) { log.push_back(s); };
  }
  // The draw after the click lays out the menu, without which its rows would have no bounds to
  // click or measure.
  void open() {
    w->simulate_click("target", gui::MouseButton::Right);
    w->draw();
  }
  // The menu's id is the host's "target" behind the prefix "context-menu-".
  bool is_open() { return kit::open_menu_of("context-menu-target", t.app()).has_value(); }
  // Work queued by a click, such as closing the menu, runs first, and the draw then shows its
  // result.
  void settle() {
    t.run_until_parked();
    w->draw();
  }
};

MenuEntry item(std::string label) { return MenuEntry::item(gui::SharedString(std::move(label))); }

// ---- entries and rows

TEST(MenuEntries, SeparatorsNeverLeadTrailOrDouble) {
  // Flattens a list to one string with a bar for each separator, so the first case, with six
  // entries, reduces to "A|B".
  auto labels = [](const std::vector<MenuEntry>& v) {
    std::string out;
    for (const auto& e : v) out += e.separator ? "|" : e.label.str();
    return out;
  };
  struct Case {
    std::vector<MenuEntry> in;
    std::string out;
  };
  std::vector<Case> cases = {
      {{MenuEntry::sep(), MenuEntry::sep(), item("A"), MenuEntry::sep(), MenuEntry::sep(), item("B"), MenuEntry::sep()}, "A|B"},
      {{MenuEntry::sep(), MenuEntry::sep()}, ""},
      {{}, ""},
      {{item("A"), item("B")}, "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(labels(menu::extend_items(c.in)), c.out);
}

// Glyphs of "…" inside an element (the test text system draws a character by its first byte).
int ellipses_in(gui::TestWindow& w, std::string_view id) {
  // A missing element gives -1, so it can't pass for a row without an ellipsis, which gives 0.
  auto area = w.bounds_of(id);
  if (!area) return -1;
  // Sprites are in scaled pixels and element bounds are not, so positions are divided by the scale
  // before they are compared.
  const float scale = w.window().scale_factor();
  int n = 0;
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    // 0xE2 is the first UTF-8 byte of "…" (E2 80 A6). Curly quotes and dashes begin with it too,
    // so labels used with this helper should not contain them.
    if (g && g->glyph == 0xE2 && area->contains(c)) ++n;
  }
  return n;
}

TEST(MenuRows, CutLabelsAndDetailsEndInAnEllipsis) {
  Fixture f([] {
    std::vector<MenuEntry> v;
    auto plain = item("A label far too long for the row it sits in");
    // The narrow limit forces the cut; the shortcut then has to fit beside what is left of the
    // label.
    plain.max_width = 150;
    plain.shortcut = gui::SharedString("G then S");
    v.push_back(std::move(plain));
    auto detailed = item("Another label far too long for its row");
    detailed.detail = gui::SharedString("and a detail line that is also far too long");
    detailed.max_width = 150;
    v.push_back(std::move(detailed));
    v.push_back(item("Short"));
    return v;
  });
  f.open();
  EXPECT_EQ(ellipses_in(*f.w, "menu-row-A label far too long for the row it sits in"), 1);
  EXPECT_THAT(scene_text(*f.w, "menu-row-A label far too long for the row it sits in"), HasSubstr("GthenS"));  // the chord stays
  // One for the label and one for the detail, which are cut separately.
  EXPECT_EQ(ellipses_in(*f.w, "menu-row-Another label far too long for its row"), 2);
  EXPECT_EQ(ellipses_in(*f.w, "menu-row-Short"), 0);
}

TEST(MenuRows, RowsShowDetailSuffixShortcutMarksAndLiveState) {
  bool checked = false;
  // Captures `checked` by reference, so the test can change the Live row's state while the menu
  // stays open.
  Fixture f([&] {
    std::vector<MenuEntry> v;
    auto plain = item("Plain");
    plain.suffix = gui::SharedString("Sfx");
    plain.shortcut = gui::SharedString("G then S");
    v.push_back(std::move(plain));
    auto detailed = item("Detailed");
    detailed.detail = gui::SharedString("second line");
    v.push_back(std::move(detailed));
    auto absent = item("Unchecked");
    absent.checked = false;
    v.push_back(std::move(absent));
    // RowState takes the check mark first and the disabled flag second.
    v.push_back(item("Live").with_state([&checked](gui::App&) { return menu::RowState{checked, false}; }));
    auto header = item("Agents");
    header.header = true;
    header.icon = menu::icon::ToolLogo{"codex"};
    v.push_back(std::move(header));
    v.push_back(item("With logo").with_icon(menu::icon::ToolLogo{"codex"}));
    auto gone = item("Close pane").with_icon(menu::icon::Named{"close"});
    gone.danger = true;
    gone.disabled = true;
    v.push_back(std::move(gone));
    v.push_back(item("Team").with_icon(menu::icon::Avatar{" product", nullptr}));
    return v;
  });
  f.open();
  // An avatar without a picture shows the initial of the name the entity icons show: its first
  // letter, upper case, the space before it skipped.
  EXPECT_THAT(scene_text(*f.w, "menu-row-Team"), HasSubstr("P"));
  EXPECT_EQ(f.w->bounds_of("menu-row-Plain")->size.height, px(30));
  // With a detail the height is free: 6 + 18 + 16 + 6.
  EXPECT_EQ(f.w->bounds_of("menu-row-Detailed")->size.height, px(46));
  EXPECT_THAT(scene_text(*f.w, "menu-row-Plain"), HasSubstr(no_spaces("PlainSfxG then S")));

  // Collects the width of every sprite painted from one SVG path, so an empty result means that
  // the icon is nowhere in the window.
  auto svg_sizes = [&](std::string_view path) {
    std::vector<int> sizes;
    for (const auto& s : f.w->scene().monochrome_sprites())
      if (const auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path.view() == path) sizes.push_back(k->size.width);
    return sizes;
  };
  // Unchecked and absent look alike: no check mark anywhere yet.
  EXPECT_TRUE(svg_sizes("icons/check.svg").empty());
  // A logo is 12 px in a header row and 14 px in an item row.
  EXPECT_THAT(svg_sizes("logos/codex.svg"), ::testing::UnorderedElementsAre(12, 14));
  // The state is asked on every draw.
  checked = true;
  // Changing a local variable tells the window nothing, so a refresh is requested before the draw.
  f.w->window().refresh();
  f.w->draw();
  EXPECT_EQ(svg_sizes("icons/check.svg"), std::vector<int>{16});
  // A disabled danger entry keeps the plain look: half opacity, no pointer.
  auto gone = *f.w->bounds_of("menu-row-Close pane");
  f.w->simulate_mouse_move(gone.center());
  f.w->draw();
  EXPECT_NE(f.w->window().cursor(), gui::CursorStyle::PointingHand);
}

// A destructive entry turns its text and its icon `danger` under the pointer; the others `fg`.
TEST(MenuRows, ADangerEntryTurnsDangerUnderThePointer) {
  Fixture f([] {
    std::vector<MenuEntry> v;
    auto close = item("Close pane").with_icon(menu::icon::Named{"close"});
    close.danger = true;
    v.push_back(std::move(close));
    v.push_back(item("Rename").with_icon(menu::icon::Named{"pen"}));
    return v;
  });
  f.open();
  // Gathers the colour of each sprite whose centre lies in the row, which takes in the label's
  // glyphs and the icon together.
  auto colours_in = [&](std::string_view id) {
    auto area = *f.w->bounds_of(id);
    const float scale = f.w->window().scale_factor();
    std::vector<gui::Rgba> out;
    for (const auto& s : f.w->scene().monochrome_sprites()) {
      gui::Point<gui::Pixels> c{px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area.contains(c)) out.push_back(s.color);
    }
    return out;
  };
  const auto& p = theme::palette();
  auto hover = [&](const char* id) {
    f.w->simulate_mouse_move(f.w->bounds_of(id)->center());
    f.w->draw();
    f.w->draw();
    return colours_in(id);
  };
  // The label and the icon alike.
  auto danger = hover("menu-row-Close pane");
  // The space paints no sprite, so the row has the 9 letters of "Closepane" plus 1 icon, 10 in
  // all. Checking the count first keeps the colour loop from passing on an empty list.
  EXPECT_EQ(danger.size(), std::string_view("Closepane").size() + 1);
  for (const gui::Rgba& c : danger) EXPECT_EQ(c, p.danger.to_rgba());
  // Another entry's label turns `fg`; its icon keeps its colour.
  auto plain = hover("menu-row-Rename");
  // Six sprites for the letters of "Rename" and, on the next line, one for its icon.
  EXPECT_EQ(std::count(plain.begin(), plain.end(), p.fg.to_rgba()), 6);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), p.fg_subtle.to_rgba()), 1);
}

// The left edge of the first glyph painted inside an element.
std::optional<float> first_glyph_x(gui::TestWindow& w, std::string_view id) {
  // Empty when the element is missing or holds no glyph, which callers must check before they
  // compare.
  auto area = w.bounds_of(id);
  if (!area) return std::nullopt;
  const float scale = w.window().scale_factor();
  std::optional<float> left;
  for (const auto& s : w.scene().monochrome_sprites()) {
    // Icons are sprites as well; skipping them makes this the edge of the label rather than of the
    // icon before it.
    if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (!area->contains(c)) continue;
    float x = s.bounds.origin.x / scale;
    // Takes the minimum, so the result does not depend on the order in which glyphs were painted.
    if (!left || x < *left) left = x;
  }
  return left;
}

TEST(MenuRows, LabelsLineUpWhetherOrNotTheRowHasAnIcon) {
  Fixture f([] {
    std::vector<MenuEntry> v;
    v.push_back(item("Rename").with_icon(menu::icon::Named{"pencil"}));
    v.push_back(item("Duplicate"));
    return v;
  });
  f.open();
  auto named = first_glyph_x(*f.w, "menu-row-Rename");
  auto plain = first_glyph_x(*f.w, "menu-row-Duplicate");
  ASSERT_TRUE(named && plain);
  // "Duplicate" has no icon, yet its label starts where "Rename" does, because another row of the
  // same menu has one.
  EXPECT_EQ(*plain, *named);
  // A menu without icons keeps its labels at the row's padding.
  Fixture bare([] { return std::vector<MenuEntry>{item("Alone")}; });
  bare.open();
  auto row = bare.w->bounds_of("menu-row-Alone");
  ASSERT_TRUE(row);
  // 6 is the row's left padding: with no icon in the whole menu, no space is kept for one.
  EXPECT_EQ(first_glyph_x(*bare.w, "menu-row-Alone"), row->origin.x.value + 6);
}

// ---- activation

TEST(PopupMenu, AnItemRunsOnceAndClosesAtOnceOrAfterItsDoneLabel) {
  // The entries need the fixture's log before the fixture exists. The pointer is filled in right
  // after construction, which is early enough because entries are built only when the menu opens.
  Fixture* fp = nullptr;
  Fixture f([&] {
    std::vector<MenuEntry> v;
    v.push_back(item("Plain").click(fp->note("plain")));
    auto copy = item("Copy link").click(fp->note("copy"));
    copy.done_label = gui::SharedString("Copied");
    v.push_back(std::move(copy));
    return v;
  });
  fp = &f;
  // Compared relative to this value, since the count covers more than this fixture's menu.
  const std::size_t before = menu::open_menu_count();
  f.open();
  EXPECT_EQ(menu::open_menu_count(), before + 1);
  f.w->simulate_click("menu-row-Plain");
  f.settle();
  EXPECT_EQ(f.log, std::vector<std::string>{"plain"});
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(menu::open_menu_count(), before);

  f.open();
  f.w->simulate_click("menu-row-Copy link");
  f.settle();
  // After the first click the row goes by its done label, and with it by a new id. This second
  // click must not run the action again, so the log still holds a single "copy".
  f.w->simulate_click("menu-row-Copied");
  f.settle();
  EXPECT_EQ(f.log, (std::vector<std::string>{"plain", "copy"}));
  EXPECT_TRUE(f.is_open());
  // 699 ms leaves the menu open and 1 ms more closes it, which pins the delay to exactly 700 ms.
  f.t.advance_clock(699ms);
  f.settle();
  EXPECT_TRUE(f.is_open());
  f.t.advance_clock(1ms);
  f.settle();
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(menu::open_menu_count(), before);
}

TEST(PopupMenu, AnEntryWithoutAnActionClosesItsMenu) {
  Fixture f([] { return std::vector<MenuEntry>{item("Nothing"), item("Other")}; });
  f.open();
  ASSERT_TRUE(f.is_open());
  f.w->simulate_click("menu-row-Nothing");
  f.settle();
  EXPECT_FALSE(f.is_open());
}

// A menu closed by a choice or by a press outside it (the press on its trigger) records its
// opening point: the click that press ends there is no request to open it again. Escape leaves
// no click to come, so a click there right after is the user's.
TEST(MenuActivation, AClickAtTheOpeningPointRightAfterAChoiceOrPressIsARepeat) {
  Fixture f([] { return std::vector<MenuEntry>{item("A")}; });
  // Taken before any menu opens; the press outside is placed 10 px up and left of it.
  const gui::Point<gui::Pixels> opened = f.w->center_of("target");
  struct Case {
    const char* how;
    bool repeat;
  };
  for (const Case c : {Case{"entry", true}, Case{"press outside", true}, Case{"escape", false}}) {
    SCOPED_TRACE(c.how);
    f.open();
    ASSERT_TRUE(f.is_open());
    if (std::string(c.how) == "escape") f.w->simulate_keystrokes("escape");
    else if (std::string(c.how) == "entry") f.w->simulate_click("menu-row-A");
    else f.w->simulate_mouse_down({opened.x - px(10), opened.y - px(10)}, gui::MouseButton::Left);
    f.settle();
    ASSERT_FALSE(f.is_open());
    // The record holds where the menu was opened, not where the entry was.
    EXPECT_EQ(menu::is_repeat_click(opened), c.repeat);
    EXPECT_FALSE(menu::is_repeat_click(opened));  // once
  }
  f.open();
  f.w->simulate_click("menu-row-A");
  f.settle();
  // Nobody has asked about this record yet, so its age alone makes the answer false.
  f.t.advance_clock(500ms);
  EXPECT_FALSE(menu::is_repeat_click(opened));
}

TEST(PopupMenu, StayOpenItemsFollowTheirStateAndChordsAlwaysClose) {
  // Starts disabled: the first click neither runs the action nor closes the menu.
  bool disabled = true;
  Fixture* fp = nullptr;
  Fixture f([&] {
    std::vector<MenuEntry> v;
    auto toggle = item("Toggle").click(fp->note("toggle")).with_state([&](gui::App&) { return menu::RowState{false, disabled}; });
    toggle.key = "g s";
    v.push_back(std::move(toggle));
    return v;
  });
  fp = &f;
  f.open();
  f.w->simulate_click("menu-row-Toggle");
  f.settle();
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(f.is_open());
  // The open menu is not rebuilt by the test; the next click follows the new state, runs the
  // action and leaves the menu open.
  disabled = false;
  f.w->simulate_click("menu-row-Toggle");
  f.settle();
  EXPECT_EQ(f.log.size(), 1u);
  EXPECT_TRUE(f.is_open());
  // The chord runs it too, and closes the menu whatever the entry says.
  f.w->simulate_keystrokes("escape");
  f.settle();
  f.open();
  // Looked up while the menu is open, as its chords go away once an entry has been activated.
  auto chord = menu::chord_action("g s");
  ASSERT_TRUE(chord);
  (**chord)(f.w->window(), f.t.app());
  f.settle();
  EXPECT_EQ(f.log.size(), 2u);
  EXPECT_FALSE(f.is_open());
  // After an activation the menu's chords are gone.
  EXPECT_FALSE(menu::chord_action("g s"));
}

TEST(PopupMenu, TheLatestTopLevelMenuOwnsTheChordKeys) {
  // Selects what the next opening builds: three entries with chords for 0, one without for any
  // other value.
  int which = 0;
  Fixture* fp = nullptr;
  Fixture f([&] {
    std::vector<MenuEntry> v;
    if (which == 0) {
      auto a = item("First").click(fp->note("first"));
      a.key = "g s";
      auto b = item("Second").click(fp->note("second"));
      // The same chord as "First" on purpose: the later entry wins, so the log below holds only
      // "second".
      b.key = "g s";
      auto c = item("Other").click(fp->note("other"));
      c.key = "o w";
      v.push_back(std::move(a));
      v.push_back(std::move(b));
      v.push_back(std::move(c));
    } else {
      v.push_back(item("Plain"));
    }
    return v;
  });
  fp = &f;
  f.open();
  (**menu::chord_action("g s"))(f.w->window(), f.t.app());
  f.settle();
  EXPECT_EQ(f.log, std::vector<std::string>{"second"});
  which = 1;
  f.open();
  // The menu now open has no keyed entry, so it offers no chords.
  EXPECT_FALSE(menu::chord_action("o w"));
}

TEST(PopupMenu, TheOpenCountNeverGoesBelowZero) {
  gui::TestApp t;
  kit::init_menus(t.app());
  auto page = t.app().new_entity<Page>([](auto&) { return Page{[](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); }}; });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  std::size_t before = menu::open_menu_count();
  {
    // Made directly, without a host. It counts as open from its creation, before anything is
    // drawn.
    auto m = menu::popup_menu({item("A")}, w.window(), t.app());
    EXPECT_EQ(menu::open_menu_count(), before + 1);
    // `m` still holds the menu here, so the count has to drop on dismissal and not wait for the
    // release at the end of the block.
    m.update(t.app(), [](kit::PopupMenu& pm, gui::Context<kit::PopupMenu>& c) { pm.dismiss(false, c); });
    t.run_until_parked();
    EXPECT_EQ(menu::open_menu_count(), before);
  }  // released after its dismissal: counted once
  t.run_until_parked();
  EXPECT_EQ(menu::open_menu_count(), before);
}

TEST(MenuActivation, AClickNearTheChosenEntryWithinHalfASecondIsARepeat) {
  gui::TestApp t;
  auto page = t.app().new_entity<Page>([](auto&) { return Page{[](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); }}; });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  // Stands in for choosing an entry: the wrapped handler does nothing, and calling the wrapper
  // records `at` with the current time.
  auto activate = [&](gui::Point<gui::Pixels> at) {
    menu::activation_wrapper([](const gui::ClickEvent&, gui::Window&, gui::App&) {}, at)({}, w.window(), t.app());
  };
  const gui::Point<gui::Pixels> at{px(100), px(100)};
  struct Case {
    gui::Duration after;
    gui::Point<gui::Pixels> click;
    bool repeat;
    std::uint32_t zoom = 100;
  };
  // The limit applies to each axis and is exclusive: at zoom 100 it is 24 px, so x = 123 is a
  // repeat and 124 is not. At 150 it is 36 px, so (135, 135), 35 px off on both axes, still counts
  // while 136 does not. The time limit is exclusive too: 499 ms is a repeat, 500 ms is not.
  std::vector<Case> cases = {
      {100ms, {px(110), px(90)}, true},
      {499ms, {px(123), px(100)}, true},
      {500ms, {px(100), px(100)}, false},
      {100ms, {px(124), px(100)}, false},
      {100ms, {px(100), px(76)}, false},
      {100ms, {px(135), px(135)}, true, 150},  // the limit grows with the zoom
      {100ms, {px(136), px(100)}, false, 150},
  };
  for (const auto& c : cases) {
    // Set before both the activation and the question, so that one zoom applies throughout a case.
    state::zoom::set(c.zoom);
    activate(at);
    t.advance_clock(c.after);
    EXPECT_EQ(menu::is_repeat_click(c.click), c.repeat) << c.click.x.value << "," << c.click.y.value;
    // A repeat is answered once; anything else keeps the record.
    if (c.repeat) {
      EXPECT_FALSE(menu::is_repeat_click(at));
    }
    // A negative answer keeps the record, so it is left to expire before the next case starts.
    t.advance_clock(1s);
  }
  // Later tests in this process would otherwise measure their clicks against the larger limit.
  state::zoom::set(100);
}

// ---- context-menu hosts

TEST(ContextMenuHost, ATargetGetsItsMiddleClickAndOpenInNewTab) {
  gui::TestApp t;
  kit::init_menus(t.app());
  // Collects the pages that the window is asked to open, from the middle click and the menu row
  // alike.
  std::vector<state::SavedPage> opened;
  auto page = t.app().new_entity<Page>([](auto&) {
    return Page{[](gui::Window&, gui::App& cx) {
      auto linked = menu::with_context_menu(cx, "crumb", gui::div().w(px(100)).h(px(20)),
                                            state::SavedPage(state::saved::Issue{"i1"}), "COR-1");
      auto plain = menu::with_context_menu(cx, "plain", gui::div().w(px(100)).h(px(20)), std::nullopt, "Ignored");
      auto other = menu::with_context_menu(cx, "other", gui::div().w(px(100)).h(px(20)),
                                           state::SavedPage(state::saved::Issue{"i2"}), "COR-2");
      return gui::AnyElement(gui::div().flex_col().child(std::move(linked)).child(std::move(plain)).child(std::move(other)));
    }};
  });
  auto w = t.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  // Middle clicks and "Open in new tab" arrive at this handler, so it has to be registered before
  // the first of them.
  page_link::register_window(w.id(), [&](state::SavedPage p, gui::Window&, gui::App&) { opened.push_back(std::move(p)); });
  w.draw();
  ASSERT_TRUE(w.bounds_of("context-menu-crumb"));
  w.simulate_click("crumb", gui::MouseButton::Middle);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], state::SavedPage(state::saved::Issue{"i1"}));
  w.simulate_click("crumb", gui::MouseButton::Right);
  w.draw();
  ASSERT_TRUE(w.bounds_of("menu-row-Open in new tab"));
  w.simulate_click("menu-row-Open in new tab");
  t.run_until_parked();
  EXPECT_EQ(opened.size(), 2u);
  // Without a target: the wrapper only, no menu, no middle click.
  ASSERT_TRUE(w.bounds_of("context-menu-plain"));
  w.simulate_click("plain", gui::MouseButton::Right);
  w.simulate_click("plain", gui::MouseButton::Middle);
  w.draw();
  // The count of opened pages is checked next as well, so neither button did anything on the host
  // without a target.
  EXPECT_FALSE(kit::open_menu_of("context-menu-plain", t.app()));
  EXPECT_EQ(opened.size(), 2u);

  // The label is the tooltip, but not while another element's menu is open.
  auto tooltip_after_hovering = [&](const char* id) {
    // Leaves every host first, so that hovering `id` counts as a new entry and starts the
    // tooltip's delay afresh.
    w.simulate_mouse_move({px(700), px(500)});
    w.simulate_hover(id);
    // Long enough for the tooltip to appear; when none does, the text read below is empty.
    t.advance_clock(600ms);
    w.draw();
    return scene_text(w, "kit-tooltip");
  };
  EXPECT_EQ(tooltip_after_hovering("crumb"), "COR-1");
  w.simulate_click("other", gui::MouseButton::Right);
  w.draw();
  ASSERT_TRUE(kit::open_menu_of("context-menu-other", t.app()));
  EXPECT_EQ(tooltip_after_hovering("crumb"), "");
  // Drops the handler, which refers to the local `opened`, before that list goes out of scope.
  page_link::register_window(w.id(), nullptr);
}

}  // namespace
