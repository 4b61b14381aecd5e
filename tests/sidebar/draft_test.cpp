// The draft offer of a space row: keeping the folder, or opening the space it already is.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/queries.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class Draft : public TreeTest {
 protected:
  void use_draft(std::optional<std::string> existing) {
    auto d = space("d", "scratch", {tab("t", "d", 1, "x")});
    d.draft = api::DraftInfo{false, std::move(existing)};
    api::SpaceListing l;
    l.ungrouped = {d};
    use_listing(l);
  }
};

TEST_F(Draft, KeepOpensTheSpaceTheHubAnswersWithAndLeavesTheRowAsItIs) {
  show();
  route(R"({"method": "POST", "path": "/api/spaces/d/keep", "body": {"id": "s-kept"}})");
  use_draft(std::nullopt);
  EXPECT_EQ(text("draft-offer-d"), "Keep");
  events.clear();
  window->simulate_hover("row.d");  // the pointer reaches the offer over its row
  window->simulate_click("draft-offer-d");
  t.run_until_parked();
  std::vector<std::string> opened;
  bool changed = false;
  for (const auto& e : events) {
    if (const auto* o = std::get_if<OpenSpace>(&e)) opened.push_back(o->space_id);
    changed |= std::holds_alternative<DataChanged>(e);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"s-kept"});  // not the row's own open
  EXPECT_TRUE(changed);
  EXPECT_FALSE(read().folded.count("space.d"));  // the row did not fold either
}

// A new draft space has its row at once, before the hub's listing knows it (here the reload fails).
TEST_F(Draft, ANewDraftSpaceShowsItsRowBeforeTheListingHasIt) {
  show();
  ASSERT_FALSE(read().listing->order.empty());  // the tree is drawn in the listing's order
  route(R"({"method": "POST", "path": "/api/draft-spaces", "times": 1, "body": {"id": "s-draft", "tab": )"
        R"({"id": "t-d", "spaceId": "s-draft", "number": 1, "name": null, "label": "1", "labelSource": "number",
        "naming": "agent", "panes": [{"id": "p-d", "number": 1, "name": null, "label": "1", "conversationId": null, "mode": null,
        "activity": null, "tool": null, "title": null, "file": null, "waiting": null}], "layout": {"kind": "pane", "paneId": "p-d"},
        "activity": null, "parentTabId": null, "preview": false, "createdBy": null}}})");
  route(R"({"method": "GET", "path": "/api/spaces", "times": 1, "status": 500, "body": {"error": "x"}})");
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    start_draft_space(s, std::nullopt, std::nullopt, w, cx);
  });
  t.run_until_parked();
  EXPECT_TRUE(shown("row.s-draft"));
}

// In the view of all workspaces the draft is found under its name too, before the reload.
TEST_F(Draft, ANewDraftSpaceHasItsNameInTheViewOfAllWorkspaces) {
  show();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) { s.show_all_workspaces(cx); });
  t.run_until_parked();
  ASSERT_FALSE(read().workspace_listings.empty());
  route(R"({"method": "POST", "path": "/api/draft-spaces", "times": 1, "body": {"id": "s-draft", "tab": )"
        R"({"id": "t-d", "spaceId": "s-draft", "number": 1, "name": null, "label": "1", "labelSource": "number",
        "naming": "agent", "panes": [{"id": "p-d", "number": 1, "name": null, "label": "1", "conversationId": null, "mode": null,
        "activity": null, "tool": null, "title": null, "file": null, "waiting": null}], "layout": {"kind": "pane", "paneId": "p-d"},
        "activity": null, "parentTabId": null, "preview": false, "createdBy": null}}})");
  route(R"({"method": "GET", "path": "/api/spaces", "status": 500, "body": {"error": "x"}})");
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    start_draft_space(s, std::nullopt, std::nullopt, w, cx);
  });
  t.run_until_parked();
  const auto found = find_space(read(), "s-draft");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "New space");
}

TEST_F(Draft, AFailedAdoptSaysNotOpenedAndKeepsTheDraftSettled) {
  show();
  route(R"({"method": "POST", "path": "/api/spaces/d/draft/adopt", "status": 409, "body": {"error": "already open"}})");
  use_draft(std::string(""));
  EXPECT_EQ(text("draft-offer-d"), no_spaces("Open existing"));
  events.clear();
  window->simulate_click("draft-offer-d");
  t.run_until_parked();
  auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().rfind("Not opened", 0), 0u) << n.back();
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<OpenSpace>(e));
  EXPECT_TRUE(read().draft_space_ids.count("d"));
}

// The pointer is on the row while it presses the offer: the buttons the hovered row shows at its
// right end must leave the offer free, so a press on it keeps the folder.
TEST_F(Draft, TheOfferStaysClickableWhileItsRowIsHovered) {
  show();
  route(R"({"method": "POST", "path": "/api/spaces/d/keep", "body": {"id": "s-kept"}})");
  use_draft(std::nullopt);
  window->draw();
  const auto resting = window->bounds_of("draft-offer-d");
  ASSERT_TRUE(resting);
  window->simulate_hover("row.d");
  window->draw();
  auto offer = window->bounds_of("draft-offer-d");
  ASSERT_TRUE(offer);
  // Where the pointer aimed from outside the row is where the offer still is once the row is hovered.
  EXPECT_FLOAT_EQ(offer->origin.x.value, resting->origin.x.value) << "the offer does not slide under the pointer";
  for (const char* button : {"space-overview.d", "create-in-space.d"}) {
    auto b = window->bounds_of(button);
    ASSERT_TRUE(b) << button;
    EXPECT_LE(offer->origin.x.value + offer->size.width.value, b->origin.x.value) << button;
  }
  sidebar_test::hub().control("DELETE", "/__fixture/requests");
  events.clear();
  window->simulate_click_at(window->center_of("draft-offer-d"));
  t.run_until_parked();
  EXPECT_EQ(count("POST", "/api/spaces/d/keep"), 1u);
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<OpenTarget>(e));  // not the overview
}

}  // namespace
