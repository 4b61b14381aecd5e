// Opening a discovered repository: the new space opens even when the fresh listing fails.
#include <gtest/gtest.h>

#include "running_support.h"
#include "views/sidebar/discovered.h"

namespace {

using running_test::hub;
using sidebar::Sidebar;

class Discovered : public running_test::RunningTest {};

TEST_F(Discovered, OpenOpensTheNewSpaceAndKeepsTheListingWhenTheReloadFails) {
  start();
  ASSERT_TRUE(read().discovery);
  const auto before = *read().discovery;
  hub().add_route(R"({"method":"POST","path":"/api/discovery/open","body":{"id":"s-infra"}})");
  hub().add_route(R"({"method":"GET","path":"/api/discovery","query":{"fresh":"1"},"status":500})");
  events.clear();
  in_window([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    sidebar::discovered::open_repository(s, "/home/demo/src/infra", w, cx);
  });
  EXPECT_EQ(requests("POST", "/api/discovery/open"), (std::vector<std::string>{"/api/discovery/open?workspace=w-demo"}));
  EXPECT_EQ(requests("GET", "/api/discovery?workspace=w-demo&fresh=1").size(), 1u);
  EXPECT_EQ(*read().discovery, before);
  EXPECT_TRUE(notices().empty());
  bool opened = false;
  for (const auto& e : events)
    if (const auto* o = std::get_if<sidebar::OpenSpace>(&e)) opened = opened || o->space_id == "s-infra";
  EXPECT_TRUE(opened);
}

TEST_F(Discovered, NothingIsSentWithoutAWorkspace) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.workspace_id.reset(); });
  hub().control("DELETE", "/__fixture/requests");
  in_window([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    sidebar::discovered::open_repository(s, "/home/demo/src/infra", w, cx);
    sidebar::discovered::hide_repository(s, "/home/demo/src/infra", true, w, cx);
  });
  EXPECT_TRUE(requests("POST", "/api/discovery").empty());
}

}  // namespace
