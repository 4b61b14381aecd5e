// The list load's small steps: which closed drafts earn a notice, what the settled set and the
// picture cache forget, and the space subtree test.
#include <gtest/gtest.h>

#include "state_support.h"
#include "views/sidebar/state_helpers.h"

using namespace sidebar;

namespace {

// The draft mark is set only on request, so a plain space has none at all. Children are taken by
// value, which lets a test write a whole tree as one nested expression.
api::SpaceSummary space(std::string id, std::string path = {}, bool draft = false, std::vector<api::SpaceSummary> children = {}) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.path = std::move(path);
  if (draft) s.draft = api::DraftInfo{};
  s.children = std::move(children);
  return s;
}

// A path is reported when its id is neither present nor settled and the path is not empty. Each
// case changes one of these conditions, all starting from a draft the earlier listing held.
TEST(DraftTracking, OnlyUnsettledDraftsWithAFolderCloseWithANotice) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;
    std::set<std::string> present, settled;
    std::vector<std::string> closed;
  };
  // The last case fixes the order of the result: ids "a" and "b" stand for "/b/x" and "/a/y", and
  // "/a/y" comes out first, so the paths are sorted and not left in id order.
  const Case cases[] = {
      {"a draft gone from the listing", {{"d1", "/home/u/proj"}}, {}, {}, {"/home/u/proj"}},
      {"still shown (kept, same id)", {{"d1", "/home/u/proj"}}, {"d1"}, {}, {}},
      {"settled by the user", {{"d1", "/home/u/proj"}}, {}, {"d1"}, {}},
      {"no folder", {{"d1", ""}}, {}, {}, {}},
      {"two, by their full paths", {{"a", "/b/x"}, {"b", "/a/y"}}, {}, {}, {"/a/y", "/b/x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(closed_draft_paths(c.before, c.present, c.settled), c.closed);
  }
}

// The plain space "s1" adds no entry. "d2" is kept although its path is empty, since
// closed_draft_paths is the step that leaves such drafts out.
TEST(DraftTracking, PathsAreTakenFromDraftsOnlyAndTheLaterOfOneIdWins) {
  std::map<std::string, std::string> paths;
  draft_paths_by_id({space("d1", "/one", true), space("s1", "/plain"), space("d1", "/again", true), space("d2", "", true)}, paths);
  EXPECT_EQ(paths, (std::map<std::string, std::string>{{"d1", "/again"}, {"d2", ""}}));
}

TEST(DraftTracking, SettledIdsAndCachedPicturesNoLongerShownAreForgotten) {
  std::set<std::string> settled = {"a", "b"};
  // Only ids in both sets stay: "a" goes, and "c" is not added although it is present. An empty
  // present set therefore empties the settled one.
  retain_present(settled, {"b", "c"});
  EXPECT_EQ(settled, std::set<std::string>{"b"});
  retain_present(settled, {});
  EXPECT_TRUE(settled.empty());
  std::map<std::string, int> cache = {{"group:g1", 1}, {"s1", 2}, {"s2", 3}};
  // Keys are compared whole, so a group's picture stays only if the present set holds its key with
  // the "group:" prefix.
  retain_present_keys(cache, {"s1", "group:g1"});
  EXPECT_EQ(cache, (std::map<std::string, int>{{"group:g1", 1}, {"s1", 2}}));
}

TEST(SpaceSubtree, FindsTheIdAtAnyDepth) {
  // The root counts as part of its own subtree, and "g1" lies two levels down, behind a sibling
  // without children.
  auto root = space("p", "", false, {space("c1"), space("c2", "", false, {space("g1")})});
  EXPECT_TRUE(space_subtree_has(root, "p"));
  EXPECT_TRUE(space_subtree_has(root, "g1"));
  EXPECT_FALSE(space_subtree_has(root, "nope"));
}

}  // namespace

namespace {

class ListLoadPruning : public sidebar_test::SidebarTest {};

TEST_F(ListLoadPruning, ALoadedListingForgetsThePicturesNoShownSpaceUsesAndAnOutageNone) {
  start();
  // Plants a picture for a space the listing does not hold, then runs a load to its end. It is
  // planted anew on each call, so what the second load forgets does not depend on the first.
  auto keep_one = [&] {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      s.pictures["s-gone"] = Picture{"icons/gone.png", std::nullopt};
      s.request_reload();
    });
    t.run_until_parked();
  };
  // The route answers once: the first load fails and the second gets the demo's listing.
  route(R"({"method": "GET", "path": "/api/spaces", "times": 1, "status": 500, "body": {"error": "down"}})");
  keep_one();
  EXPECT_TRUE(read().list_error);
  EXPECT_TRUE(read().pictures.count("s-gone"));  // the listing failed: nothing is forgotten
  keep_one();
  EXPECT_FALSE(read().list_error);
  EXPECT_FALSE(read().pictures.count("s-gone"));
}


// The list load reports a draft the hub closed once, as the next listing leaves it out; not while
// the General view shows every workspace, and not because a load failed.
TEST_F(ListLoadPruning, ADraftGoneFromTheNextListingIsReportedOnceAndOnlyForOneWorkspace) {
  const std::string with_draft = R"({"method": "GET", "path": "/api/spaces", "body": {"groups": [], "order": ["d1"],
      "ungrouped": [{"id": "d1", "name": "proj", "kind": "folder", "path": "/home/u/proj", "children": [], "tabs": [], "tabCount": 0,
                     "agents": {"blocked": 0, "done": 0, "idle": 0, "working": 0}, "customIcon": false, "git": null, "icon": null,
                     "appearance": {"color": "#10b981", "custom": null, "draw": {"glyph": "folder", "type": "glyph"}, "source": "default"},
                     "draft": {"existingSpaceId": null, "followsName": true}}]}})";
  // Collects the paths from all events since the last clear, so a draft reported twice would show
  // up twice.
  auto closed = [&] {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (const auto* d = std::get_if<DraftSpaceClosed>(&e)) out.push_back(d->path);
    return out;
  };
  auto reload = [&] {
    with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.request_reload(); });
    t.run_until_parked();
  };
  for (const char* workspace : {"w-demo", "general"}) {
    SCOPED_TRACE(workspace);
    start(std::string(workspace));
    // Drops what the first loads sent, so that only the reloads below are counted.
    events.clear();
    route(with_draft);  // every listing asked for holds the draft, until the routes go
    reload();
    // The routes are removed before the outage is added, as removing them afterwards would take
    // the outage away too.
    sidebar_test::hub().control("DELETE", "/__fixture/routes");
    route(R"({"method": "GET", "path": "/api/spaces", "times": 1, "status": 500, "body": {"error": "down"}})");
    reload();  // an outage: the draft is not taken for closed
    EXPECT_TRUE(closed().empty());
    reload();  // the demo's own listing, without the draft
    // One more listing without the draft must add no second report.
    reload();
    EXPECT_EQ(closed(), std::string(workspace) == "general" ? std::vector<std::string>{} : std::vector<std::string>{"/home/u/proj"});
    // The next pass makes its own sidebar and subscription, so those of this pass are let go
    // first.
    sidebar.reset();
    subscriptions.clear();
  }
}

}  // namespace
