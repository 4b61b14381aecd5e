/*
 * Drives the palette through a test window with simulated keys, text and mouse, and checks its
 * rows, its drawn text and the events it sends. A fixture puts the palette into a small host view,
 * feeds it a fixed snapshot and collects the events without acting on them, so the palette stays
 * open after a choice or a dismissal until a test closes it. The last query, the app mode and the
 * zoom outlive a single palette, so they are reset between tests. The tests at the end skip the
 * window and check the entries and command targets directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "json/json.h"
#include "kit/kit.h"
#include "state/keymap.h"
#include "state/palette/ranking.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/palette/palette.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// A window root that shows the palette over an empty main area, as the application root does.
struct Host {
  // Empty while the palette is closed; setting or resetting it needs a `notify` so that the host
  // is rendered again.
  std::optional<gui::Entity<palette::Palette>> palette;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    auto d = gui::div();
    d.id("main").size_full().relative_();
    if (palette) d.child(gui::AnyView(*palette));
    return d;
  }
};

// `git` stays unset without a branch. The path is built from `s.name`, because `name` has already
// been moved from at that point.
api::SpaceSummary space(std::string id, std::string name, std::optional<std::string> branch = std::nullopt) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.path = "/src/" + s.name;
  if (branch) {
    s.git.emplace();
    s.git->branch = branch;
  }
  return s;
}

// `open` becomes `terminal_open`. With false the conversation counts as stopped and is left out of
// the browse list.
api::ConversationSummary conversation(std::string id, std::string space, std::string title, api::AgentActivity a,
                                      std::int64_t at, bool open = true) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  c.title = std::move(title);
  c.activity = a;
  c.last_activity_at = at;
  c.terminal_open = open;
  return c;
}

// Times in the sample are offsets from this fixed value, so the order of rows and the recorded
// uses can be compared exactly.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Each conversation covers one case: c1 is working, c2 is blocked, c3 belongs to a space that is
// in neither list, and c4 has its terminal closed. Many tests name these ids and rely on their
// places in the list, so a changed entry here shifts expected rows elsewhere.
palette::PaletteData sample_data() {
  palette::PaletteData d;
  d.now = kNow;
  d.spaces = {space("s1", "corvex", "main"), space("s2", "notes")};
  d.workspace_spaces = {"s1", "s2"};
  d.conversations = {
      conversation("c1", "s1", "Fix the build", api::AgentActivity::Working, kNow - 60'000),
      conversation("c2", "s1", "Review docs", api::AgentActivity::Blocked, kNow - 120'000),
      conversation("c3", "other", "Elsewhere", api::AgentActivity::Working, kNow - 30'000),
      conversation("c4", "s2", "Old and done", api::AgentActivity::Idle, kNow - 90'000, false),
  };
  api::IssueEntry issue;
  issue.id = "i1";
  issue.identifier = "COR-7";
  issue.title = "Palette opens slowly";
  issue.status = api::IssueStatus::Todo;
  d.issues = {issue};
  d.documents = {{"d1", "Release notes", "Documents / Team", kNow - 1000}};
  return d;
}

// The member order matters: `t` must exist before `host` is made from it, and the window and
// subscription are torn down before the app.
struct Fixture {
  gui::TestApp t;
  TempFolder dir{"views-palette"};
  gui::Entity<Host> host;
  std::optional<gui::TestWindow> w;
  std::vector<palette::PaletteEvent> events;
  gui::Subscription sub;

  // The comma expression runs the three kit initialisers before the host entity is made, and only
  // its last operand gives `host` its value.
  Fixture()
      : host((kit::init_text_input(t.app()), kit::init_menus(t.app()), kit::init_dialogs(t.app()),
              t.app().new_entity<Host>([](auto&) { return Host{}; }))) {
    // The last query is shared by all palettes of the process, so without this a query typed in
    // one test could be restored in the next.
    palette::Palette::reset_last_query();
    // Points the usage record at the temporary folder, where a test later reads the written file
    // back.
    palette::load_usage(dir / "corvex-desktop.palette.json");
    state::app_mode::set_current(state::AppMode::Dev);
    w.emplace(t.open_window([h = host](gui::Window&, gui::App&) { return gui::AnyView(h); }));
    w->draw();
  }
  // The mode is global too; a test that switched to studio mode must not leave it set for the
  // tests after it.
  ~Fixture() { state::app_mode::set_current(state::AppMode::Dev); }

  // Makes a palette, subscribes to it and draws it. `sub` is overwritten by each call, so it
  // follows the newest palette, while `events` is not cleared and its indexes count over the
  // fixture's whole life.
  const palette::Palette& open(palette::PaletteData data = sample_data(), bool new_tab = false) {
    auto p = palette::Palette::make(std::move(data), new_tab, w->window(), t.app());
    sub = t.app().subscribe_entity<palette::PaletteEvent>(
        p.id(), [this](gui::App&, const palette::PaletteEvent& e) { events.push_back(e); });
    host.update(t.app(), [&](Host& h, gui::Context<Host>& c) {
      h.palette = p;
      c.notify();
    });
    w->draw();
    return me();
  }
  // What the application root does on either event.
  void close() {
    host.update(t.app(), [&](Host& h, gui::Context<Host>& c) {
      h.palette.reset();
      c.notify();
    });
    t.run_until_parked();
    w->draw();
  }
  // Needs an open palette: the optional is dereferenced without a check, so it must not be called
  // after `close`.
  const palette::Palette& me() { return host.read(t.app()).palette->read(t.app()); }
  // A row holds an index into `entries()`, not the entry itself. Going through the rows gives the
  // ids in the order shown, after filtering.
  std::vector<std::string> row_ids() {
    std::vector<std::string> ids;
    for (const auto& r : me().rows()) ids.push_back(me().entries()[r.index].item.id);
    return ids;
  }
  std::string text(std::string_view id = "palette") { return scene_text(*w, id); }
};

// Takes the first chord of the command from the registry, so the expected text follows a changed
// key binding. `at` throws for an unknown id, and the command must have at least one chord.
std::string chord_of(std::string_view id) {
  auto eff = keymap::load_registry();
  return keymap::display_chord(eff.at(std::string(id)).front(), true);
}

TEST(Palette, OpensOnTheBrowseListWithSectionsChordsAndItsTexts) {
  Fixture f;
  f.open();
  auto ids = f.row_ids();
  // Conversations of this workspace first (needs you, then running; the stopped one never), then
  // every listed command in registry order, then open issues and documents. Spaces only by typing.
  ASSERT_GE(ids.size(), 4u);
  // c2 comes first although c1 was active later (60'000 before `kNow` against 120'000): the state
  // decides before the time does.
  EXPECT_EQ(ids[0], "conversation:c2");
  EXPECT_EQ(ids[1], "conversation:c1");
  EXPECT_EQ(ids[2], "settings.open");
  EXPECT_THAT(ids, Not(::testing::Contains("app.palette")));
  EXPECT_THAT(ids, Not(::testing::Contains("conversation:c3")));
  EXPECT_THAT(ids, Not(::testing::Contains("conversation:c4")));
  EXPECT_THAT(ids, Not(::testing::Contains("space:s1")));
  EXPECT_EQ(ids[ids.size() - 2], "issue:i1");
  EXPECT_EQ(ids.back(), "document:d1");

  // The drawn text is compared without spaces, so expected strings are either written that way
  // ("Needsyou") or passed through `no_spaces`.
  std::string shown = f.text();
  EXPECT_THAT(shown, HasSubstr(no_spaces(palette::kHintLine)));
  EXPECT_THAT(shown, HasSubstr("Needsyou"));
  EXPECT_THAT(shown, HasSubstr("Running"));
  EXPECT_THAT(shown, HasSubstr("Actions"));
  EXPECT_THAT(shown, HasSubstr("Thisworkspace"));
  // The chord beside its command, in the row of that command.
  std::size_t settings_row = 2;
  EXPECT_THAT(f.text("command-" + std::to_string(settings_row)), HasSubstr(no_spaces("Open settings" + chord_of("settings.open"))));
  // A conversation's hint: its space and branch, then its age.
  EXPECT_THAT(f.text("command-1"), HasSubstr(no_spaces("Fix the buildcorvex · main · ")));
  // Its mark tells the agent's state.
  f.w->simulate_hover("palette-glyph-c1");
  // The test clock moves only by hand, and the tooltip needs the pointer to have rested for a
  // while.
  f.t.advance_clock(600ms);
  EXPECT_THAT(f.text("kit-tooltip"), HasSubstr("Working"));
  // The panel's placement: at most 640 px wide, 14 % of the window's height from the top.
  auto panel = *f.w->bounds_of("palette");
  // For a window 800 px high, the top edge lies at 800 × 0.14 = 112 px.
  EXPECT_EQ(panel.size.width, gui::px(640));
  EXPECT_EQ(panel.origin.y, gui::px(800 * 0.14f));
}

// At 150 % in a 560 px window the prefix hint no longer fits on one line: it wraps between its
// prefixes, and every letter of it stays inside the panel.
TEST(Palette, TheHintStaysWholeInANarrowZoomedWindow) {
  Fixture f;
  // The zoom is held in two places, the state and the theme. Both are set before the window is
  // opened, so that its first layout already uses 150 %.
  state::zoom::set(150);
  theme::set_zoom_percent(150);
  gui::WindowOptions narrow;
  narrow.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(560), gui::px(800)}};
  // Replaces the fixture's default window with a narrow one on the same host; `open` then draws
  // into this one.
  f.w.emplace(f.t.open_window([h = f.host](gui::Window&, gui::App&) { return gui::AnyView(h); }, narrow));
  f.w->draw();
  f.open();
  const auto panel = *f.w->bounds_of("palette");
  const auto results = *f.w->bounds_of("palette-results");
  // Sprite bounds are in device units, element bounds in `Pixels`; dividing by the scale makes
  // them comparable.
  const float scale = f.w->window().scale_factor();
  std::size_t inside = 0;
  for (const auto& s : f.w->scene().monochrome_sprites()) {
    // Icons are in the same sprite list, so anything that is not a text glyph is passed over.
    if (!std::get_if<gui::RenderGlyphParams>(&s.source)) continue;
    // The middle of the glyph decides whether it counts. At 150 % the input row ends 52 × 1.5 = 78
    // px below the panel's top, so letters above that belong to the input and are left out.
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    // Between the 52 px input row and the results: the hint's letters.
    if (panel.contains(c) && c.y > panel.origin.y + gui::px(52 * 1.5f) && c.y < results.origin.y) ++inside;
  }
  // Reset before the check, so the zoom is back to normal for the other tests whatever the result.
  state::zoom::set(100);
  theme::set_zoom_percent(100);
  // A letter that was cut off or pushed out of the panel would make the count too small. `size()`
  // counts bytes, so the comparison relies on each byte of the hint that is not a space being
  // drawn as one glyph.
  EXPECT_EQ(inside, no_spaces(palette::kHintLine).size());
}

TEST(Palette, ALongTitleIsCutWithAnEllipsisBeforeItsHint) {
  Fixture f;
  auto data = sample_data();
  // 40 letters, a space and 60 more make 101 characters, too many for a row. As the sample's only
  // conversation it is also the first row, `command-0`.
  data.conversations = {conversation("c1", "s1", std::string(40, 'w') + " " + std::string(60, 'x'), api::AgentActivity::Working, kNow - 60'000)};
  f.open(std::move(data));
  auto area = f.w->bounds_of("command-0");
  ASSERT_TRUE(area);
  // The test text system draws "…" by its first byte.
  const float scale = f.w->window().scale_factor();
  int ellipses = 0;
  for (const auto& s : f.w->scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    // In UTF-8 "…" starts with 0xE2, while the "·" of the hint starts with 0xC2 and is not
    // counted. The area check keeps out ellipses drawn elsewhere, such as in other rows.
    if (g && g->glyph == 0xE2 && area->contains(c)) ++ellipses;
  }
  EXPECT_EQ(ellipses, 1);
  EXPECT_THAT(f.text("command-0"), HasSubstr("corvex"));  // the hint keeps its place at the row's end
}

TEST(Palette, KeysMoveTheCursorWrappingChooseAndDismissWhileTextGoesToTheInput) {
  Fixture f;
  f.open();
  // With n rows, "up" from row 0 lands on n - 1, and "down" from there returns to 0.
  std::size_t n = f.me().rows().size();
  f.w->simulate_keystrokes("up");
  EXPECT_EQ(f.me().cursor(), n - 1);
  f.w->simulate_keystrokes("down");
  EXPECT_EQ(f.me().cursor(), 0u);
  f.w->simulate_keystrokes("down");
  EXPECT_EQ(f.me().cursor(), 1u);
  f.w->draw();
  // The cursor row is drawn highlighted: its text in `fg`.
  EXPECT_TRUE(f.w->scene().has_quad_with_background(theme::palette().hover));

  // The cursor stood on row 1; typing has to put it back on the first row, so that "enter" takes
  // the best match.
  f.w->simulate_input("go to home");
  EXPECT_EQ(f.me().query(), "go to home");
  EXPECT_EQ(f.me().cursor(), 0u);
  ASSERT_FALSE(f.me().rows().empty());
  EXPECT_EQ(f.row_ids().front(), "nav.home");
  // Typed query rows carry no section headers.
  EXPECT_THAT(f.text(), Not(HasSubstr("Actions")));

  f.t.advance_clock(5s);  // the use is recorded at the opening time, not the time of the choice
  f.w->simulate_keystrokes("enter");
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].kind, palette::PaletteEvent::Kind::Chosen);
  EXPECT_EQ(*f.events[0].target, palette::PaletteTarget(palette::target::Home{}));
  // The recorded time is the snapshot's `now`, which is `kNow`, although the clock has moved on by
  // five seconds.
  EXPECT_EQ(palette::usage_snapshot()["nav.home"], std::vector<std::int64_t>{kNow});
  f.t.run_until_parked();  // the usage file is written off the main thread
  auto stored = json::from_text<palette::UsageMap>(read_text(f.dir / "corvex-desktop.palette.json"));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["nav.home"], std::vector<std::int64_t>{kNow});

  // The host does not close the palette on the first event, so it still takes the key and sends a
  // second one.
  f.w->simulate_keystrokes("escape");
  ASSERT_EQ(f.events.size(), 2u);
  EXPECT_EQ(f.events[1].kind, palette::PaletteEvent::Kind::Dismissed);
}

// The list is taller than the panel: the cursor's row is scrolled into view, and a new query
// starts the list at its top again.
TEST(Palette, TheCursorRowStaysInViewAndANewQueryStartsAtTheTop) {
  Fixture f;
  f.open();
  // True only if the row lies wholly within the results, both edges included. A row or list
  // without bounds counts as not inside.
  auto inside = [&](std::size_t n) {
    auto results = f.w->bounds_of("palette-results");
    auto row = f.w->bounds_of("command-" + std::to_string(n));
    return results && row && row->top() >= results->top() && row->bottom() <= results->bottom();
  };
  const std::size_t n = f.me().rows().size();
  // Without this the test would prove nothing: if all rows fitted, the last one would be in view
  // with no scrolling.
  ASSERT_FALSE(inside(n - 1));
  f.w->simulate_keystrokes("up");
  // Bounds come from the last drawn frame, so the new scroll position shows only after a draw.
  f.w->draw();
  EXPECT_TRUE(inside(n - 1));
  EXPECT_FALSE(inside(0));
  f.w->simulate_input("e");
  f.w->draw();
  EXPECT_TRUE(inside(0));
}

TEST(Palette, TabAndBackspaceSwitchTheScopeUnlessItIsLocked) {
  {
    // Each block has its own fixture, so the scope and query of the first cannot carry over into
    // the second.
    Fixture f;
    f.open();
    f.w->simulate_keystrokes("tab");
    EXPECT_TRUE(f.me().all_workspaces());
    EXPECT_THAT(f.text("palette-scope"), HasSubstr("Allworkspaces"));
    EXPECT_THAT(f.row_ids(), ::testing::Contains("conversation:c3"));
    // With an empty query, backspace has no text to delete and narrows the scope again.
    f.w->simulate_keystrokes("backspace");
    EXPECT_FALSE(f.me().all_workspaces());
    // The chip does the same.
    f.w->simulate_click("palette-scope");
    EXPECT_TRUE(f.me().all_workspaces());
    // Backspace with text in the query edits the query instead.
    f.w->simulate_input("ab");
    f.w->simulate_keystrokes("backspace");
    EXPECT_EQ(f.me().query(), "a");
    EXPECT_TRUE(f.me().all_workspaces());
  }
  {
    Fixture f;
    auto data = sample_data();
    // A locked scope covers all workspaces from the start and shows no chip to change it.
    data.scope_locked = true;
    f.open(data);
    EXPECT_FALSE(f.w->bounds_of("palette-scope"));
    EXPECT_TRUE(f.me().all_workspaces());
    EXPECT_THAT(f.row_ids(), ::testing::Contains("conversation:c3"));
    // Both keys that would switch the scope are sent; neither may narrow it.
    f.w->simulate_keystrokes("tab backspace");
    EXPECT_TRUE(f.me().all_workspaces());
  }
}

TEST(Palette, ReopeningWithinTwentySecondsRestoresTheQueryAndScope) {
  Fixture f;
  f.open();
  f.w->simulate_input("notes");
  // Tab switches the scope even with text in the query, unlike backspace.
  f.w->simulate_keystrokes("tab");
  f.close();

  f.t.advance_clock(19s);
  f.open();
  EXPECT_EQ(f.me().query(), "notes");
  EXPECT_TRUE(f.me().all_workspaces());
  // s2 is named "notes". Spaces are absent from the browse list, so this row shows that the
  // restored query really filters.
  EXPECT_THAT(f.row_ids(), ::testing::Contains("space:s2"));
  f.close();

  // The new-tab palette opens empty and leaves the record alone.
  f.open(sample_data(), true);
  EXPECT_EQ(f.me().query(), "");
  // This text must not replace "notes" as the remembered query, which the next ordinary opening
  // checks.
  f.w->simulate_input("zzz");
  f.close();
  f.open();
  EXPECT_EQ(f.me().query(), "notes");
  f.close();

  // Just past the limit, where the 19 seconds above were just within it. Query and scope are
  // dropped together.
  f.t.advance_clock(21s);
  f.open();
  EXPECT_EQ(f.me().query(), "");
  EXPECT_FALSE(f.me().all_workspaces());
}

TEST(Palette, TypingIntoARestoredQueryReplacesIt) {
  Fixture f;
  f.open();
  f.w->simulate_input("zoom");
  f.close();
  // The clock has not moved since the palette was closed, so the query is restored.
  f.open();
  ASSERT_EQ(f.me().query(), "zoom");
  // Typed text takes the place of the restored query; appended, it would read "zoomissues".
  f.w->simulate_input("issues");
  EXPECT_EQ(f.me().query(), "issues");
}

TEST(Palette, TheMouseMovesTheCursorChoosesAndTheBackdropDismisses) {
  Fixture f;
  f.open();
  f.w->simulate_mouse_move(f.w->center_of("command-2"));
  EXPECT_EQ(f.me().cursor(), 2u);
  // A press on the panel reaches no backdrop.
  f.w->simulate_click_at(f.w->bounds_of("palette")->origin + gui::Point<gui::Pixels>{gui::px(3), gui::px(3)});
  EXPECT_TRUE(f.events.empty());
  // Row 2 is `settings.open`, the first command after the two conversations, hence the Settings
  // target.
  f.w->simulate_click("command-2");
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(*f.events[0].target, palette::PaletteTarget(palette::target::Settings{}));
  // A point near the window's lower left corner, outside the panel.
  f.w->simulate_click_at({gui::px(10), gui::px(790)});
  ASSERT_EQ(f.events.size(), 2u);
  EXPECT_EQ(f.events[1].kind, palette::PaletteEvent::Kind::Dismissed);
}

// Only a left press on the backdrop dismisses; a right or middle press there, or any press on the
// panel, leaves the palette as it was, its keys and typing included.
TEST(Palette, OtherPressesLeaveThePaletteItsKeys) {
  Fixture f;
  f.open();
  const gui::Point<gui::Pixels> backdrop{gui::px(10), gui::px(790)};
  // 64 px down is below the 52 px input row, so this press lands on the panel but not in the text
  // input.
  const auto hint = f.w->bounds_of("palette")->origin + gui::Point<gui::Pixels>{gui::px(40), gui::px(64)};
  // A left press on the backdrop is missing here because it would dismiss the palette.
  for (auto [at, button] : {std::pair{backdrop, gui::MouseButton::Right}, std::pair{backdrop, gui::MouseButton::Middle},
                            std::pair{hint, gui::MouseButton::Right}, std::pair{hint, gui::MouseButton::Left}}) {
    f.w->simulate_click_at(at, button);
    f.w->draw();
  }
  EXPECT_TRUE(f.events.empty());
  // Shows that none of the presses took the focus from the input.
  f.w->simulate_input("zoom");
  EXPECT_EQ(f.me().query(), "zoom");
  f.w->simulate_keystrokes("escape");
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].kind, palette::PaletteEvent::Kind::Dismissed);
}

// The cursor starts on the first row; only a move of the pointer puts it on the row under it, so
// a pointer resting over the list when the palette opens leaves the first row highlighted.
TEST(Palette, APointerRestingOverTheListLeavesTheCursorOnTheFirstRow) {
  Fixture f;
  f.open();
  // The row's position is measured while the list is shown, since a closed palette has no bounds.
  // The pointer is then moved there with the palette closed, so reopening puts the list under a
  // pointer at rest.
  auto third = f.w->center_of("command-2");
  f.close();
  f.w->simulate_mouse_move(third);
  f.open();
  EXPECT_EQ(f.me().cursor(), 0u);
  // One pixel to the side is still the same row, but it is a real move and so sets the cursor.
  f.w->simulate_mouse_move(third + gui::Point<gui::Pixels>{gui::px(1), gui::px(0)});
  EXPECT_EQ(f.me().cursor(), 2u);
}

TEST(Palette, PrefixesFilterByKindAndSkillsListNothing) {
  Fixture f;
  f.open();
  f.w->simulate_input(":");
  // The prefix alone, with no text after it, lists both spaces in their order.
  EXPECT_EQ(f.row_ids(), (std::vector<std::string>{"space:s1", "space:s2"}));
  EXPECT_THAT(f.text(), HasSubstr(no_spaces("New conversation in…")));
  // Choosing a space under this prefix starts a conversation in it, here in s1, the first row.
  f.w->simulate_keystrokes("enter");
  EXPECT_EQ(*f.events.back().target, palette::PaletteTarget(palette::target::NewConversation{"s1"}));

  // "@": the conversations, each marked in its state's colour as the agent's other rows mark it.
  f.w->simulate_keystrokes("ctrl-a");
  f.w->simulate_input("@");
  f.w->draw();
  // Gives the colour of the first sprite drawn from that icon, or nothing if the icon is not in
  // the frame, which makes the comparison below fail.
  auto mark_colour = [&](std::string_view icon) -> std::optional<gui::Rgba> {
    for (const auto& sprite : f.w->scene().monochrome_sprites())
      if (const auto* k = std::get_if<gui::SvgKey>(&sprite.source); k && k->path.view() == icon) return sprite.color;
    return std::nullopt;
  };
  // c4 is stopped and missing from the browse list, but the prefix brings it in.
  EXPECT_THAT(f.row_ids(), ::testing::Contains("conversation:c4"));
  EXPECT_EQ(mark_colour("icons/status-idle.svg"), theme::palette().status_backlog_glyph.to_rgba());
  EXPECT_EQ(mark_colour("icons/status-working.svg"), theme::palette().in_progress.to_rgba());

  f.w->simulate_keystrokes("ctrl-a");
  f.w->simulate_input("$");
  EXPECT_TRUE(f.me().rows().empty());
  EXPECT_THAT(f.text("palette-results"), HasSubstr("Noresults"));
  // Events from the earlier choice are still in the list, so the check is that "enter" on no rows
  // adds none.
  std::size_t before = f.events.size();
  f.w->simulate_keystrokes("enter");
  EXPECT_EQ(f.events.size(), before);
}

TEST(Palette, NewTabModeListsPagesAndStudioModeHidesWhatItDoesNotOffer) {
  {
    Fixture f;
    f.open(sample_data(), true);
    auto ids = f.row_ids();
    EXPECT_EQ(ids.front(), "conversation:c2");
    EXPECT_THAT(ids, ::testing::Contains("page:home"));
    // Pages take the place of the commands in this mode.
    EXPECT_THAT(ids, Not(::testing::Contains("settings.open")));
    std::string shown = f.text();
    EXPECT_THAT(shown, HasSubstr("Pages"));
    EXPECT_THAT(shown, Not(HasSubstr("Actions")));
    // The prefix leaves only documents, and the sample has just one, so "enter" must choose d1.
    // The target wraps it for a new tab.
    f.w->simulate_input("/");
    f.w->simulate_keystrokes("enter");
    EXPECT_EQ(*f.events.back().target, palette::PaletteTarget(palette::target::OpenInNewTab{state::saved::Document{"d1"}}));
  }
  {
    // Even over every workspace, a conversation of a space the sidebar does not show has no tab to open.
    Fixture f;
    auto data = sample_data();
    // The locked scope does list c3 in an ordinary palette, so its absence here is due to the
    // new-tab mode.
    data.scope_locked = true;
    f.open(data, true);
    auto ids = f.row_ids();
    EXPECT_THAT(ids, ::testing::Contains("conversation:c1"));
    EXPECT_THAT(ids, Not(::testing::Contains("conversation:c3")));
  }
  {
    Fixture f;
    // Set after the fixture is built, because its constructor sets developer mode, and before
    // `open`, so the palette is made in studio mode.
    state::app_mode::set_current(state::AppMode::Studio);
    auto data = sample_data();
    // Only c4 becomes a chat. c1 keeps its default mode and must therefore be missing below.
    data.conversations.back().mode = api::ConversationMode::Chat;
    f.open(data);
    auto ids = f.row_ids();
    for (const char* hidden : {"space.from-folder", "terminal.new", "nav.graph", "space.new", "group.new", "conversation:c1"})
      EXPECT_THAT(ids, Not(::testing::Contains(hidden))) << hidden;
    f.w->simulate_input("#");
    EXPECT_THAT(f.text(), HasSubstr("Requests"));
    f.w->simulate_keystrokes("ctrl-a");
    // Studio mode offers no spaces, so the prefix that listed two of them before now finds
    // nothing.
    f.w->simulate_input(":");
    EXPECT_TRUE(f.me().rows().empty());
  }
  {
    // The new-tab search in studio mode offers only the pages studio has, under their studio names.
    Fixture f;
    state::app_mode::set_current(state::AppMode::Studio);
    f.open(sample_data(), true);
    // Conversations and other entries share the list, so the pages are picked out by their id
    // prefix and then compared exactly, order included.
    std::vector<std::string> pages;
    for (const auto& id : f.row_ids())
      if (id.rfind("page:", 0) == 0) pages.push_back(id);
    EXPECT_EQ(pages, (std::vector<std::string>{"page:home", "page:issues", "page:shipping", "page:documents", "page:settings"}));
    // The ids stay the same in both modes; only the shown names differ.
    EXPECT_THAT(f.text(), HasSubstr("Requests"));
    EXPECT_THAT(f.text(), HasSubstr("Progress"));
  }
}

// The entries built from the snapshot: titles, buckets, marks and targets.
TEST(PaletteEntries, ConversationsTakeTheirTabTitleBucketAndMark) {
  // Each case changes one working conversation titled "T" with an open terminal, and the fields
  // after `edit` say what its entry must then hold.
  struct Case {
    const char* name;
    std::function<void(api::ConversationSummary&)> edit;
    std::string title;
    // Lower buckets come first: 0 for blocked, 1 for working, 2 for idle, 3 for a closed terminal,
    // even if the agent is working.
    std::uint8_t bucket;
    // Set only for an idle conversation whose steps are done, that has not been seen and waits for
    // nothing.
    bool done;
    // Carried over from an idle conversation; a working one shows no wait even if it has one.
    std::optional<api::WaitingKind> waiting;
  };
  // Builds a tab whose label counts only when its source is `Name`. With `Number` the title comes
  // from the numbers, and the pane counts from zero: tab 3 with pane 1 reads "Tab 3 › 2", while
  // pane 0 gives just "Tab 3".
  auto tab = [](api::LabelSource src, std::uint32_t number, std::uint32_t pane, std::string label) {
    api::ConversationTab t;
    t.id = "t";
    t.label_source = src;
    t.number = number;
    t.pane = pane;
    t.label = std::move(label);
    return t;
  };
  std::vector<Case> cases = {
      {"named tab", [&](auto& c) { c.tab = tab(api::LabelSource::Name, 3, 0, "Build bot"); }, "Build bot", 1, false, {}},
      {"numbered tab", [&](auto& c) { c.tab = tab(api::LabelSource::Number, 3, 0, "x"); }, "Tab 3", 1, false, {}},
      {"numbered pane", [&](auto& c) { c.tab = tab(api::LabelSource::Number, 3, 1, "x"); }, "Tab 3 › 2", 1, false, {}},
      {"agent label keeps the title", [&](auto& c) { c.tab = tab(api::LabelSource::Agent, 3, 0, "x"); }, "T", 1, false, {}},
      {"empty title", [](auto& c) { c.title.clear(); }, "New conversation", 1, false, {}},
      {"blocked", [](auto& c) { c.activity = api::AgentActivity::Blocked; }, "T", 0, false, {}},
      {"idle, steps done, unseen",
       [](auto& c) {
         c.activity = api::AgentActivity::Idle;
         c.steps = {{"a", true, false}};
       },
       "T", 2, true, {}},
      {"idle and seen",
       [](auto& c) {
         c.activity = api::AgentActivity::Idle;
         c.steps = {{"a", true, false}};
         c.seen = true;
       },
       "T", 2, false, {}},
      {"idle and queued",
       [](auto& c) {
         c.activity = api::AgentActivity::Idle;
         c.steps = {{"a", true, false}};
         // The same finished, unseen steps as above, but the queue takes away the done mark.
         c.waiting = api::AgentWaiting{api::WaitingKind::Queued, "make", std::nullopt, 0};
       },
       "T", 2, false, api::WaitingKind::Queued},
      {"working and queued shows no queue", [](auto& c) { c.waiting = api::AgentWaiting{api::WaitingKind::Queued, "", {}, 0}; }, "T", 1, false, {}},
      {"terminal closed", [](auto& c) { c.terminal_open = false; }, "T", 3, false, {}},
  };
  for (const auto& k : cases) {
    palette::PaletteData d;
    d.now = kNow;
    d.workspace_spaces = {"s"};
    auto c = conversation("c", "s", "T", api::AgentActivity::Working, kNow - 1000);
    // Applied after the defaults are filled in, so a case overrides just what it names.
    k.edit(c);
    d.conversations = {c};
    auto entries = palette::build_entries(d, false, false);
    // With no issues or documents in the snapshot, the conversation is the last entry. The order
    // of entries is not the order of rows, where conversations come first.
    const auto& e = entries.back();
    EXPECT_EQ(e.item.title, k.title) << k.name;
    EXPECT_EQ(e.item.bucket, k.bucket) << k.name;
    EXPECT_EQ(e.mark.done, k.done) << k.name;
    EXPECT_EQ(e.mark.waiting, k.waiting) << k.name;
  }
}

TEST(PaletteEntries, CommandTargetsCoverTheRegistryAndSkipThePaletteItself) {
  // Runs over the registry itself, so a command added there without a target fails here, with its
  // id in the message.
  for (const auto& c : keymap::registry_commands()) {
    if (c.id == "app.palette") EXPECT_FALSE(palette::command_target(c.id));
    else EXPECT_TRUE(palette::command_target(c.id)) << c.id;
  }
  EXPECT_EQ(*palette::command_target("view.zoom-out"), palette::PaletteTarget(palette::target::Zoom{1}));
}

}  // namespace
