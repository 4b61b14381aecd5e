// The section frame and the workspace headers: what their headers take from a drag and where it
// lands, and the sidebar-wide gestures (Ctrl+click to a new tab, a press clearing a stale drag).
#include <gtest/gtest.h>

#include "remote/connection.h"
#include "view_support.h"
#include "../support/ui_fixture.h"
#include "state/shell_prefs.h"
#include "views/sidebar/gestures.h"
#include "views/sidebar/section_frame.h"
#include "views/ui/common.h"

using namespace sidebar;
using namespace sidebar_view_test;
using namespace std::chrono_literals;
using gui::px;

namespace {

using Kind = DragPayload::Kind;
using Pos = std::optional<DropPosition>;

// Adds to the view fixture what the drag and discovery tests share: counting the requests the hub
// has logged, planting a discovery result, and finding a point in a chosen half of a drawn
// element.
class SectionFrame : public SidebarViewTest {
 protected:
  // Counts logged requests with this exact method and path whose body text contains body_part. The
  // empty default matches every body, even a missing one. The log grows until it is deleted, so a
  // test clears it just before the action it wants to count.
  std::size_t count(const std::string& method, const std::string& path, const std::string& body_part = {}) {
    std::size_t n = 0;
    // Held in a local because the loop walks the array by reference; a temporary could be gone
    // before the first entry is read.
    const json::Value log = hub().requests();
    for (const auto& e : log.as_array()) {
      if (e.find("method")->as_string() != method || e.find("path")->as_string() != path) continue;
      const json::Value* body = e.find("body");
      std::string text = body && body->is_string() ? body->as_string() : "";
      if (text.find(body_part) != std::string::npos) ++n;
    }
    return n;
  }
  // The hub found one repository on disk, "/src/tools", that is no space yet.
  void found_tools() {
    // Written straight into the sidebar, so a test needs no discovery answer from the hub to get
    // the row.
    with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
      api::DiscoveredRepository r;
      r.name = "tools";
      r.path = "/src/tools";
      api::DiscoveryListing d;
      d.config.mode = api::DiscoveryMode::Both;
      d.repositories = {r};
      s.discovery = d;
    });
  }
  // A point in the element's upper or lower half, a little in from its left edge.
  gui::Point<gui::Pixels> half(std::string_view id, bool upper) {
    // The element must have been drawn, since the bounds are dereferenced unchecked. They hold for
    // the current layout only: call this again after anything that moves rows, such as a drag
    // starting or a zoom.
    auto b = *window->bounds_of(id);
    // Four pixels from the edge is clearly inside one half: on a 28 px row, y 4 or y 24.
    float dy = upper ? 4.0f : b.size.height.value - 4.0f;
    return {b.origin.x + px(40), b.origin.y + px(dy)};
  }
};

TEST(SectionRule, EachHeaderTakesItsOwnKindsAtItsOwnPlaces) {
  const std::vector<std::string> order = {"spaces", "documents"};
  struct Case {
    const char* name;
    const char* section;
    DragPayload item;
    Pos upper, lower;
  };
  // Columns three and four are the answers for the upper and lower half. Only another section
  // tells the halves apart. A group gets After on both, because nothing can go above the spaces
  // header, and a space is refused by section headers.
  const Case cases[] = {
      {"a document into the documents section", "documents", {Kind::Document, "notes/a.md"}, DropPosition::Into, DropPosition::Into},
      {"a document elsewhere", "spaces", {Kind::Document, "notes/a.md"}, std::nullopt, std::nullopt},
      {"another section by half", "spaces", {Kind::Section, "documents"}, DropPosition::Before, DropPosition::After},
      {"the section itself", "spaces", {Kind::Section, "spaces"}, std::nullopt, std::nullopt},
      {"a section not in the order", "spaces", {Kind::Section, "studio-pinned"}, std::nullopt, std::nullopt},
      {"a group after the spaces header", "spaces", {Kind::Group, "g-product"}, DropPosition::After, DropPosition::After},
      {"a group on another header", "documents", {Kind::Group, "g-product"}, std::nullopt, std::nullopt},
      {"a space", "spaces", {Kind::Space, "s-web"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule is a function of the dragged item and the half the pointer is in; an empty result
    // means the header refuses the item.
    auto rule = section_rule(c.section, order);
    EXPECT_EQ(rule(c.item, true), c.upper);
    EXPECT_EQ(rule(c.item, false), c.lower);
  }
  // A header outside the order takes no section either.
  EXPECT_EQ(section_rule("studio-today", order)(DragPayload{Kind::Section, "spaces"}, true), std::nullopt);
}

TEST(DropTracking, HalvesAndEdgesOfARow) {
  // A 28 px row at y 100: its middle belongs to the lower half, its bottom edge lies outside.
  gui::Bounds<gui::Pixels> row{{px(0), px(100)}, {px(200), px(28)}};
  struct Case {
    float y;
    Pos want;
  };
  // The middle is 100 + 28 / 2 = 114, and 114 itself is already After because the upper half is
  // tested with a strict less-than. The top edge 100 is inside, the bottom edge 128 is not.
  const Case cases[] = {{100, DropPosition::Before}, {113.9f, DropPosition::Before}, {114, DropPosition::After},
                        {127.9f, DropPosition::After}, {128, std::nullopt}, {99.9f, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // A new sidebar for each case, so a target set by one row position cannot pass for the result
    // of the next.
    Sidebar s(api::ApiClient(corvex::remote::Connection::create(corvex::remote::Host{})), std::string("w-demo"), std::nullopt);
    gui::Point<gui::Pixels> at{px(10), px(c.y)};
    bool upper = at.y.value < row.origin.y.value + row.size.height.value / 2;
    track_drop_target(s, "section:spaces", section_rule("spaces", {"spaces", "documents"}), {Kind::Section, "documents"},
                      row.contains(at), upper);
    EXPECT_EQ(s.drop_target ? Pos(s.drop_target->position) : std::nullopt, c.want);
  }
}

TEST_F(SectionFrame, AGroupDraggedOntoTheSpacesHeaderShowsAfterAndGoesFirst) {
  start();
  draw();
  ASSERT_TRUE(shown("section-header-spaces"));
  auto from = window->center_of("group.g-product");
  // The last argument leaves the button down, so the drag can be looked at while it is still going
  // on.
  window->simulate_drag_to(from, half("section-row-spaces", true), false);
  t.run_until_parked();
  ASSERT_TRUE(read().drag);
  EXPECT_EQ(read().drag->kind, Kind::Group);
  ASSERT_TRUE(read().drop_target);
  // The pointer is in the upper half, yet the position is After, as the section rule gives for
  // groups.
  EXPECT_EQ(*read().drop_target, (DropTarget{"section:spaces", DropPosition::After}));
  EXPECT_TRUE(shown("section:spaces.drop-below"));
  // The ghost under the pointer is 28 px high at 100 %.
  draw();
  ASSERT_TRUE(window->bounds_of("drag-ghost"));
  EXPECT_FLOAT_EQ(window->bounds_of("drag-ghost")->size.height.value, 28.0f);
  // Leaving the header clears its marker.
  window->simulate_mouse_move(window->center_of("home"), gui::MouseButton::Left);
  t.run_until_parked();
  EXPECT_FALSE(read().drop_target);
  EXPECT_FALSE(shown("section:spaces.drop-below"));
  auto to = half("section-row-spaces", false);
  window->simulate_mouse_move(to, gui::MouseButton::Left);
  // Empties the log with the button still down, so that only what the release sends is counted.
  hub().control("DELETE", "/__fixture/requests");
  window->simulate_mouse_up(to);
  t.run_until_parked();
  EXPECT_FALSE(read().drop_target);
  // After the spaces header means first among the groups, hence index 0, sent exactly once.
  EXPECT_EQ(count("PATCH", "/api/groups/g-product", "\"index\":0"), 1u);
  // A drag started at 150 % zoom draws its ghost zoomed.
  state::zoom::set(150);
  draw();
  from = window->center_of("group.g-product");
  window->simulate_drag_to(from, {from.x, from.y + px(30)}, false);
  t.run_until_parked();
  draw();
  auto ghost = window->bounds_of("drag-ghost");
  // Set back before the assertion: a failing ASSERT_TRUE leaves the test at once and would pass
  // 150 % on to the tests after it.
  state::zoom::set(100);
  ASSERT_TRUE(ghost);
  // 28 px times 1.5 is 42 px.
  EXPECT_FLOAT_EQ(ghost->size.height.value, 42.0f);
  window->simulate_mouse_up(window->center_of("home"));
  t.run_until_parked();
}

TEST_F(SectionFrame, WorkspaceHeadersNameTheirWorkspaceOrItsIdAndTakeSpacesIntoThem) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.all_workspaces = true;
    // Only w-demo has a summary. w-later has just a listing, so its header falls back to the id.
    // Copying the listing needs the one start() has loaded.
    s.workspaces = {api::WorkspaceSummary{"w-demo", "Demo", 3, std::nullopt, std::nullopt}};
    s.workspace_listings = {WorkspaceListing{"w-demo", *s.listing}, WorkspaceListing{"w-later", {}}};
  });
  EXPECT_EQ(workspace_display_name(read(), "w-demo"), "Demo");
  EXPECT_EQ(workspace_display_name(read(), "w-later"), "w-later");
  ASSERT_TRUE(shown("section.workspace.w-later"));
  ASSERT_TRUE(shown("create-section.workspace.w-later"));
  // The "+" opens the workspace's create menu and leaves the fold alone.
  click("create-section.workspace.w-later");
  EXPECT_EQ(read().folded.count("section.workspace.w-later"), 0u);
  // Closes the create menu before the drag begins.
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  // A space over another workspace's header lands in it.
  ASSERT_TRUE(shown("row.s-web"));
  auto from = window->center_of("row.s-web");
  window->simulate_drag_to(from, {from.x, from.y + px(20)}, false);
  t.run_until_parked();
  ASSERT_TRUE(read().drag);
  // The space is what moves, not the header whose "+" was clicked before.
  EXPECT_EQ(*read().drag, (DragPayload{Kind::Space, "s-web", "web"}));
  draw();  // the drag shows the ungroup zone, which moves the rows below
  // The point is worked out after the draw, when the rows have moved. Unlike a section header, a
  // workspace header takes a space, and the lower half gives Into.
  window->simulate_mouse_move(half("row-section.workspace.w-later", false), gui::MouseButton::Left);
  t.run_until_parked();
  ASSERT_TRUE(read().drop_target);
  EXPECT_EQ(*read().drop_target, (DropTarget{"workspace:w-later", DropPosition::Into}));
  // A press after a drag that ended nowhere clears what it left behind.
  window->simulate_mouse_up(window->center_of("home"));
  t.run_until_parked();
  // Both fields are planted by hand with no pointer drag under way, so only the press and release
  // that follow can clear them.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.drag = DragPayload{Kind::Space, "s-web"};
    s.drop_target = DropTarget{"workspace:w-later", DropPosition::Into};
  });
  draw();
  window->simulate_mouse_down(window->center_of("home"));
  window->simulate_mouse_up(window->center_of("home"));
  t.run_until_parked();
  EXPECT_FALSE(read().drag);
  EXPECT_FALSE(read().drop_target);
}

TEST(NewTabMark, EveryReleaseRewritesItAndItLastsOneAndAHalfSeconds) {
  Sidebar s(api::ApiClient(corvex::remote::Connection::create(corvex::remote::Host{})), std::string("w-demo"), std::nullopt);
  gui::Instant t0{};
  // Starting at 10 s leaves room for the check one second before t0.
  t0 += 10s;
  note_button_release(s, gui::MouseButton::Left, true, t0);
  EXPECT_TRUE(take_new_tab_mark(s, t0 + 1400ms));
  // Taking the mark uses it up, so one Ctrl+release opens at most one new tab.
  EXPECT_FALSE(take_new_tab_mark(s, t0 + 1400ms));  // taken
  note_button_release(s, gui::MouseButton::Left, true, t0);
  // The limit is exclusive: 1400 ms is in time, 1500 ms is too late.
  EXPECT_FALSE(take_new_tab_mark(s, t0 + 1500ms));
  note_button_release(s, gui::MouseButton::Left, true, t0);
  EXPECT_TRUE(take_new_tab_mark(s, t0 - 1s));  // the clock went back
  // A release of another button wipes the mark, so Ctrl held for an earlier left click cannot leak
  // into it. The last case shows the same for a left release without Ctrl.
  for (auto other : {gui::MouseButton::Right, gui::MouseButton::Middle}) {
    note_button_release(s, gui::MouseButton::Left, true, t0);
    note_button_release(s, other, false, t0);
    EXPECT_FALSE(take_new_tab_mark(s, t0));
  }
  note_button_release(s, gui::MouseButton::Left, true, t0);
  note_button_release(s, gui::MouseButton::Left, false, t0);
  EXPECT_FALSE(take_new_tab_mark(s, t0));
}

TEST_F(SectionFrame, CtrlClickOpensInANewTabAndAPlainClickRightAfterOpensInPlace) {
  start();
  draw();
  // Drops whatever was emitted while starting, so the counts below belong to the click alone.
  events.clear();
  window->simulate_click("pipeline", gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  t.run_until_parked();
  ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
  EXPECT_TRUE(events_of<OpenTarget>().empty());
  EXPECT_NE(read().open_target, SidebarTarget(state::page::Pipeline{}));  // not selected
  events.clear();
  // 200 ms is well within the mark's 1.5 seconds. The plain click opens in place because the
  // earlier mark is used up or overwritten, not because it ran out.
  t.advance_clock(200ms);
  click("pipeline");
  EXPECT_EQ(events_of<OpenTarget>().size(), 1u);
  EXPECT_TRUE(events_of<OpenTargetAgain>().empty());
  // A space row goes to a new tab the same way.
  t.advance_clock(5s);
  events.clear();
  window->simulate_click("row.s-api", gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  t.run_until_parked();
  ASSERT_EQ(events_of<OpenSpaceAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].space_id, "s-api");
  EXPECT_TRUE(events_of<OpenSpace>().empty());
}

}  // namespace

namespace {

TEST_F(SectionFrame, AFoundRepositoryRowOpensItAsASpaceAndHasItsMenu) {
  start();
  found_tools();
  ASSERT_TRUE(shown("discovered./src/tools"));
  window->simulate_click("discovered./src/tools", gui::MouseButton::Right);
  t.run_until_parked();
  EXPECT_TRUE(shown("menu-row-Hide"));
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  // The right click and the menu are left out of the count; the next click must post the
  // repository's path once.
  hub().control("DELETE", "/__fixture/requests");
  click("discovered./src/tools");
  EXPECT_EQ(count("POST", "/api/discovery/open", "/src/tools"), 1u);
}

// Hidden from its row's menu, the repository leaves the section: the listing is the one the hub
// gives again, fresh; a reload that brings nothing keeps what was shown.
TEST_F(SectionFrame, HidingAFoundRepositoryShowsTheFreshListing) {
  start();
  found_tools();
  ASSERT_TRUE(shown("discovered./src/tools"));
  // This answer carries only the settings, no repositories, so the new list has to come from the
  // reload below. Each route answers once, which lets the second half of the test put other
  // answers on the same paths.
  hub().add_route(R"({"method":"POST","path":"/api/discovery/hide","times":1,"body":{"roots":[],"depth":2,"mode":"both","hidden":["/src/tools"]}})");
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"times":1,"body":{
      "config": {"roots": [], "depth": 2, "mode": "both", "hidden": ["/src/tools"]}, "roots": [], "repositories": [
        {"name": "tools", "path": "/src/tools", "branch": "main", "root": "/src", "spaceId": null, "hidden": true, "worktrees": []}]}})");
  hub().control("DELETE", "/__fixture/requests");
  window->simulate_click("discovered./src/tools", gui::MouseButton::Right);
  t.run_until_parked();
  click("menu-row-Hide");
  EXPECT_EQ(count("POST", "/api/discovery/hide", "/src/tools"), 1u);
  std::size_t fresh = 0;
  const json::Value log = hub().requests();
  // Compares the whole target, because count() looks at the path alone and could not tell a fresh
  // reload from an ordinary one.
  for (const auto& e : log.as_array())
    if (e.find("target")->as_string() == "/api/discovery?workspace=w-demo&fresh=1") ++fresh;
  EXPECT_EQ(fresh, 1u);
  ASSERT_TRUE(read().discovery);
  ASSERT_EQ(read().discovery->repositories.size(), 1u);
  // The repository stays in the listing, now marked hidden; it is the section that leaves its row
  // out.
  EXPECT_TRUE(read().discovery->repositories[0].hidden);
  EXPECT_FALSE(shown("discovered./src/tools"));

  // Shown again with a reload that fails: the listing stays as it was.
  hub().add_route(R"({"method":"POST","path":"/api/discovery/hide","times":1,"body":{"roots":[],"depth":2,"mode":"both","hidden":[]}})");
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"times":1,"status":500})");
  // The toggle brings hidden rows back into view, so that the row can be right-clicked again.
  click("discovered-hidden-toggle");
  window->simulate_click("discovered./src/tools", gui::MouseButton::Right);
  t.run_until_parked();
  click("menu-row-Show again");
  // Two, because the log was not emptied after the first hide.
  EXPECT_EQ(count("POST", "/api/discovery/hide", "/src/tools"), 2u);
  ASSERT_EQ(read().discovery->repositories.size(), 1u);
  // The post succeeded with an empty hidden list, but the reload failed, so the old listing with
  // its hidden mark is still shown.
  EXPECT_TRUE(read().discovery->repositories[0].hidden);
}

}  // namespace

namespace {

// A document held over the documents header tints the row and lights its title; leaving clears both.
TEST_F(SectionFrame, ADocumentOverTheDocumentsHeaderTintsItAndLightsItsTitle) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.brain_open = true; });
  ASSERT_TRUE(shown("doc-d-arch"));
  const auto& p = ui::pal();
  const gui::Hsla tint = p.accent.opacity(0.15f);
  // Draws before reading, so the colour belongs to the present state and not to an earlier frame.
  // The result is empty when no text is found, hence the ASSERT_TRUE before it is dereferenced.
  auto title = [&] {
    draw();
    return views_test::text_color_of(window->scene(), *window->bounds_of("section-header-documents"));
  };
  ASSERT_TRUE(title());
  EXPECT_TRUE(views_test::same_color(*title(), p.fg_subtle));
  // Held near the header's right end, so the ghost stays clear of the title.
  const auto header = *window->bounds_of("section-row-documents");
  const gui::Point<gui::Pixels> over{header.origin.x + header.size.width - px(30), header.origin.y + px(14)};
  window->simulate_drag_to(window->center_of("doc-d-arch"), over, false);
  t.run_until_parked();
  ASSERT_EQ(read().drop_target, (DropTarget{"section:documents", DropPosition::Into}));
  EXPECT_TRUE(views_test::has_fill_in(window->scene(), *window->bounds_of("section-row-documents"), tint));
  ASSERT_TRUE(title());
  EXPECT_TRUE(views_test::same_color(*title(), p.fg));
  window->simulate_mouse_move(window->center_of("doc-d-arch"), gui::MouseButton::Left);
  t.run_until_parked();
  // Only this header must have let go. The document's own row may set a target of its own, so the
  // test does not ask for none at all.
  EXPECT_NE(read().drop_target, (DropTarget{"section:documents", DropPosition::Into}));
  EXPECT_FALSE(views_test::has_fill_in(window->scene(), *window->bounds_of("section-row-documents"), tint));
  EXPECT_TRUE(views_test::same_color(*title(), p.fg_subtle));
  window->simulate_mouse_up(window->center_of("doc-d-arch"));
  t.run_until_parked();
}

TEST_F(SectionFrame, TheDocumentsViewsSectionsFoldByTheirTitles) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.brain_open = true; });
  ASSERT_TRUE(shown("section-row-conversations"));
  ASSERT_TRUE(shown("doc-d-arch"));
  click("section-header-documents");
  // The fold is kept under "section.documents", not under the id of the title that was clicked.
  // The conversations section must not fold with it.
  EXPECT_TRUE(read().folded.count("section.documents"));
  EXPECT_FALSE(shown("doc-d-arch"));
  EXPECT_TRUE(shown("section-row-documents"));  // the header stays
  EXPECT_TRUE(shown("section-row-conversations"));
  click("section-header-documents");
  EXPECT_TRUE(shown("doc-d-arch"));
}

}  // namespace

namespace {

TEST_F(SectionFrame, AHeadersPlusExplainsItselfExceptWhileAMenuIsOpen) {
  start();
  draw();
  window->simulate_hover("create-in-spaces");
  t.advance_clock(1s);
  draw();
  EXPECT_TRUE(window->bounds_of("kit-tooltip"));
  click("create-in-spaces");
  ASSERT_TRUE(read().open_menu);
  // Moves the pointer off the button first, so that the second hover enters it anew. The wait is
  // one second both times, which leaves the open menu as the reason no tooltip appears.
  window->simulate_mouse_move({px(900), px(800)});
  window->simulate_hover("create-in-spaces");
  t.advance_clock(1s);
  draw();
  EXPECT_FALSE(window->bounds_of("kit-tooltip"));
}

}  // namespace
