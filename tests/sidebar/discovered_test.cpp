// Opening or hiding a discovered repository: the new space opens even when the fresh listing
// fails, and a refused write still brings the hub's listing back.
#include <gtest/gtest.h>

#include <functional>

#include "running_support.h"
#include "views/sidebar/discovered.h"

namespace {

using running_test::hub;
using sidebar::Sidebar;

// Runs the sidebar's open and hide actions for a discovered repository against a hub whose answers
// are set route by route. Each test loads the sidebar with start(), acts inside a window callback,
// then compares the requests the hub recorded with the listing held in the sidebar's discovery
// field. The first two tests also check the notices and events the action left behind. Routes for
// the fresh listing match only a query with fresh=1, so what start() loads stays distinct from
// what a reload brings.
class Discovered : public running_test::RunningTest {};

TEST_F(Discovered, OpenOpensTheNewSpaceAndKeepsTheListingWhenTheReloadFails) {
  start();
  ASSERT_TRUE(read().discovery);
  const auto before = *read().discovery;
  hub().add_route(R"({"method":"POST","path":"/api/discovery/open","body":{"id":"s-infra"}})");
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"status":500})");
  // Drops what start() emitted, so an OpenSpace found below comes from this action.
  events.clear();
  in_window([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    sidebar::discovered::open_repository(s, "/home/demo/src/infra", w, cx);
  });
  EXPECT_EQ(requests("POST", "/api/discovery/open"), (std::vector<std::string>{"/api/discovery/open?workspace=w-demo"}));
  EXPECT_EQ(requests("GET", "/api/discovery?workspace=w-demo&fresh=1").size(), 1u);
  // The 500 on the reload must neither clear nor change the listing, and it stays silent: the open
  // itself succeeded.
  EXPECT_EQ(*read().discovery, before);
  EXPECT_TRUE(notices().empty());
  bool opened = false;
  for (const auto& e : events)
    if (const auto* o = std::get_if<sidebar::OpenSpace>(&e)) opened = opened || o->space_id == "s-infra";
  EXPECT_TRUE(opened);
}

TEST_F(Discovered, ARefusedHideOrOpenStillReloadsTheListing) {
  // What the hub holds by now: infra hidden elsewhere.
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"body":{"config":{"roots":["~/src"],
      "depth":2,"mode":"both","hidden":["/home/demo/src/infra"]},"roots":[],"repositories":[{"name":"infra",
      "path":"/home/demo/src/infra","branch":"main","root":"/home/demo/src","spaceId":null,"hidden":true,"worktrees":[]}]}})");
  hub().add_route(R"({"method":"POST","path":"/api/discovery/hide","status":409,"body":{"error":"settings are locked"}})");
  hub().add_route(R"({"method":"POST","path":"/api/discovery/open","status":409,"body":{"error":"settings are locked"}})");
  struct Case {
    const char* name;
    std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)> act;
    const char* notice;
  };
  // Both cases act on web while the fresh listing holds only infra, so a single hidden repository
  // afterwards can come only from the reload, not from a local edit.
  const Case cases[] = {
      {"hide", [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
         sidebar::discovered::hide_repository(s, "/home/demo/src/web", true, w, cx);
       }, "Could not hide the repository"},
      {"open", [](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
         sidebar::discovered::open_repository(s, "/home/demo/src/web", w, cx);
       }, "Could not open the repository"},
  };
  start();
  ASSERT_TRUE(read().discovery);
  const auto before = *read().discovery;
  ASSERT_EQ(before.repositories.size(), 3u);
  // Notices add up across the cases, so the expected count grows with them: 1 after hide, 2 after
  // open.
  std::size_t said = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hide case leaves the one-repository listing behind; without putting the three back, the
    // listing checks for open would pass with no reload.
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) { s.discovery = before; });
    hub().control("DELETE", "/__fixture/requests");
    events.clear();
    in_window(c.act);
    EXPECT_EQ(requests("GET", "/api/discovery?workspace=w-demo&fresh=1").size(), 1u);
    ASSERT_TRUE(read().discovery);
    ASSERT_EQ(read().discovery->repositories.size(), 1u);
    EXPECT_TRUE(read().discovery->repositories[0].hidden);
    auto n = notices();
    ASSERT_EQ(n.size(), ++said);
    // rfind from position 0 is a prefix test, leaving the rest of the notice free.
    EXPECT_EQ(n.back().rfind(c.notice, 0), 0u) << n.back();
    for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<sidebar::OpenSpace>(e));
  }
}

TEST_F(Discovered, AHideAnsweredAfterASwitchLeavesTheNewWorkspacesListing) {
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"body":{"config":{"roots":["~/src"],
      "depth":2,"mode":"both","hidden":[]},"roots":[],"repositories":[{"name":"only-in-demo",
      "path":"/home/demo/src/only-in-demo","branch":"main","root":"/home/demo/src","spaceId":null,"hidden":false,"worktrees":[]}]}})");
  // The workspace switched to is one the hub lists: an unlisted one sends the sidebar back to
  // w-demo, where the fresh listing then rightly belongs.
  hub().add_route(R"({"method":"GET","path":"/api/workspaces","body":[{"id":"w-demo","name":"Demo workspace","spaceCount":4},
      {"id":"w-other","name":"Other workspace","spaceCount":0}]})");
  start();
  for (bool general : {false, true}) {
    SCOPED_TRACE(general ? "to the General view" : "to another workspace");
    // The previous round ended in another view, and the hide must start from w-demo.
    with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) { s.switch_workspace("w-demo", cx); });
    hub().control("DELETE", "/__fixture/requests");
    // Hiding and switching in one callback puts the switch ahead of the handling of the hub's
    // answer.
    in_window([general](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
      sidebar::discovered::hide_repository(s, "/home/demo/src/infra", true, w, cx);
      if (general) s.show_all_workspaces(cx);
      else s.switch_workspace("w-other", cx);
    });
    EXPECT_EQ(requests("POST", "/api/discovery/hide"), (std::vector<std::string>{"/api/discovery/hide?workspace=w-demo"}));
    // Proves the reload for w-demo was really sent; otherwise the check below could pass because
    // nothing arrived.
    ASSERT_EQ(requests("GET", "/api/discovery?workspace=w-demo&fresh=1").size(), 1u);
    // After the switch the sidebar may hold no listing at all, which is fine too.
    if (read().discovery) {
      for (const auto& repo : read().discovery->repositories) EXPECT_NE(repo.name, "only-in-demo");
    }
  }
}

TEST_F(Discovered, NothingIsSentWithoutAWorkspace) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.workspace_id.reset(); });
  hub().control("DELETE", "/__fixture/requests");
  in_window([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    sidebar::discovered::open_repository(s, "/home/demo/src/infra", w, cx);
    sidebar::discovered::hide_repository(s, "/home/demo/src/infra", true, w, cx);
  });
  // The path matches as a prefix, so this one check covers both open and hide.
  EXPECT_TRUE(requests("POST", "/api/discovery").empty());
}

}  // namespace
