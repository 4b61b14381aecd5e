// The running section in the sidebar on the demo hub: its states, groupings, badge and toggle,
// the rows' menus and the stops they send.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "running_support.h"
#include "kit/menu.h"
#include "views/sidebar/running.h"

namespace {

using running_test::hub;
using sidebar::Sidebar;
namespace run = sidebar::running;

class Section : public running_test::RunningTest {
 protected:
  void set_listing(api::RunningListing l) {
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>&) { s.running.set_loaded(std::move(l)); });
  }
  std::string text_of(std::string_view id) {
    draw();
    std::string text = scene_text(*window, id);
    std::erase(text, '\n');
    return text;
  }
  // Row buttons show while the pointer is over their row.
  void click_action(const std::string& row, int n) {
    draw();
    window->simulate_hover(row);
    click(row + ".action." + std::to_string(n));
  }
};

api::RunningProcess own_process(std::uint32_t pid) {
  api::RunningProcess p;
  p.pid = pid;
  p.name = "corvex";
  p.command = "corvex hub";
  p.corvex = "hub";
  p.can_stop = true;
  return p;
}

TEST_F(Section, StatesBeforeAndAfterTheFeedLoads) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.running.reset(); });
  EXPECT_TRUE(shown("tab-page-Processes"));
  EXPECT_TRUE(shown("running-sort"));
  EXPECT_FALSE(shown("running-list"));  // three placeholder rows instead
  EXPECT_FALSE(shown("running-show-corvex"));
  EXPECT_EQ(run::active_count(read()), 0u);

  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.running.set_failed("the server did not answer."); });
  EXPECT_NE(text_of("running-section").find(no_spaces("Could not load what is running: the server did not answer.")),
            std::string::npos);
  EXPECT_FALSE(shown("running-list"));

  api::RunningListing l;
  l.process_error = "ps failed";
  l.container_error = "docker is not running";
  set_listing(l);
  const std::string body = no_spaces(text_of("running-section"));
  EXPECT_NE(body.find(no_spaces("Processes: ps failed")), std::string::npos);
  EXPECT_NE(body.find(no_spaces("Docker: docker is not running")), std::string::npos);
  EXPECT_TRUE(shown("running-empty"));  // nothing covered runs: the hint
}

TEST_F(Section, OwnProcessesHideBehindTheToggleAndNeverCount) {
  start();
  api::RunningListing l;
  api::SpaceRunning web;
  web.space_id = "s-web";
  web.processes = {own_process(1), own_process(2), own_process(3)};
  l.spaces = {web};
  set_listing(l);
  EXPECT_TRUE(shown("running-empty"));
  EXPECT_FALSE(shown("run-p-1"));
  EXPECT_EQ(no_spaces(text_of("running-show-corvex")), no_spaces("Show corvex's processes (3)"));
  EXPECT_EQ(run::active_count(read()), 0u);

  click("running-show-corvex");
  EXPECT_TRUE(read().run_show_corvex);
  EXPECT_TRUE(shown("run-p-1"));
  EXPECT_TRUE(shown("run-p-3"));
  EXPECT_EQ(no_spaces(text_of("running-show-corvex")), no_spaces("Hide corvex's processes"));
  EXPECT_EQ(run::active_count(read()), 0u);
  // No stop for the product's own processes: copy is the only button.
  EXPECT_TRUE(shown("run-p-1.action.0"));
  EXPECT_FALSE(shown("run-p-1.action.1"));
}

TEST_F(Section, DemoListingBySpaceAndByKind) {
  start();
  ASSERT_TRUE(read().running.loaded());
  // By space: web's own server rows, the worktree's single row with its label, the builds.
  EXPECT_TRUE(shown("run.group.s-web"));
  EXPECT_TRUE(shown("run.group.s-api"));
  EXPECT_FALSE(shown("run.group.s-notes"));  // runs nothing
  EXPECT_TRUE(shown("run-p-48102"));
  EXPECT_TRUE(shown("run-p-48420.subtitle"));  // the worktree's label, cut to the row
  EXPECT_TRUE(shown("run.builds.s-web"));
  EXPECT_TRUE(shown("run.compose.s-api.api"));  // two containers of "api" gather
  // A builds group counts its rows, queued ones too; a space's own count is what is active.
  EXPECT_EQ(no_spaces(text_of("run.builds.s-api")), "Builds2");
  EXPECT_EQ(no_spaces(text_of("run.compose.s-api.api")), "api2");
  EXPECT_TRUE(shown("run-c-c2d9f113"));         // the stopped one without a project stands alone
  EXPECT_FALSE(shown("run-p-47001"));           // corvex's own hub
  // 4 processes, 2 live containers, 1 running build; the stopped container and queued builds do not count.
  EXPECT_EQ(run::active_count(read()), 7u);

  // Only the caret folds a space's group; its name opens the space.
  click("caret.run.group.s-api");
  EXPECT_FALSE(shown("run-c-3f9a2c1d"));
  click("caret.run.group.s-api");
  EXPECT_TRUE(shown("run-c-3f9a2c1d"));
  click("run.group.open.s-api");
  EXPECT_EQ(read().open_target, sidebar::SidebarTarget(state::page::Space{"s-api"}));

  click("running-sort-by-space");  // already chosen: nothing changes
  EXPECT_FALSE(read().run_by_kind);
  click("running-sort-by-kind");
  EXPECT_TRUE(read().run_by_kind);
  EXPECT_TRUE(shown("run.kind.servers"));
  EXPECT_TRUE(shown("run.kind.builds"));
  EXPECT_TRUE(shown("run.kind.containers"));
  EXPECT_TRUE(shown("run.kind.other"));  // the mock api without ports
  // A kind counts every item it holds, stopped and queued ones too.
  EXPECT_EQ(no_spaces(text_of("run.kind.containers")), "Containers3");
  EXPECT_EQ(no_spaces(text_of("run.kind.builds")), "Builds3");
  EXPECT_FALSE(shown("run.group.s-web"));
  EXPECT_EQ(no_spaces(text_of("run-p-48160.subtitle")), "web");
}

TEST_F(Section, StoppingAProcessAsksThenRemovesItsRow) {
  start();
  ASSERT_TRUE(shown("run-p-48300"));
  click_action("run-p-48300", 2);  // open port, copy, stop
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_TRUE(requests("POST", "/api/running").empty());
  click("confirm-cancel");
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_TRUE(requests("POST", "/api/running").empty());

  click_action("run-p-48300", 2);
  click("confirm-ok");
  EXPECT_EQ(requests("POST", "/api/running"), (std::vector<std::string>{"/api/running/processes/48300/stop"}));
  EXPECT_FALSE(shown("run-p-48300"));  // before the next reload
}

TEST_F(Section, ContainerActionsAndAFailedStop) {
  start();
  // Restart from the menu: sent at once, the id percent-encoded, nothing changes locally.
  api::RunningListing l = *read().running.value();
  l.spaces.back().containers[0].id = "api db/1";
  set_listing(l);
  click("context-menu-run-c-api db/1", gui::MouseButton::Right);
  ASSERT_TRUE(shown("menu-row-Restart container"));
  click("menu-row-Restart container");
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(requests("POST", "/api/running"), (std::vector<std::string>{"/api/running/containers/api%20db%2F1/restart"}));

  // Start of the stopped container: at once, and it reads running until the next reload.
  click_action("run-c-c2d9f113", 1);
  EXPECT_EQ(requests("POST", "/api/running/containers/c2d9f113").size(), 1u);
  EXPECT_EQ(read().running.value()->spaces.back().containers[2].state, "running");

  // A refused stop leaves the row and shows the hub's words.
  hub().add_route(R"({"method":"POST","path":"/api/running/builds/{pid}/stop","status":409,"body":{"error":"build already finished"}})");
  click("context-menu-run-b-queue:h-web-build", gui::MouseButton::Right);
  click("menu-row-Stop build");
  click("confirm-ok");
  EXPECT_TRUE(shown("run-b-queue:h-web-build"));
  EXPECT_EQ(notices(), (std::vector<std::string>{"build already finished"}));
}

// Waiting builds have no process yet, so they all carry pid 0: removing one must not take the
// others out of the queue, on the hub or in the rows.
TEST_F(Section, RemovingOneQueuedBuildKeepsTheOthers) {
  start();
  ASSERT_TRUE(shown("run-b-queue:h-api-test"));
  ASSERT_TRUE(shown("run-b-queue:h-api-release"));
  click("context-menu-run-b-queue:h-api-test", gui::MouseButton::Right);
  click("menu-row-Stop build");
  click("confirm-ok");
  EXPECT_TRUE(requests("POST", "/api/running/builds").empty());
  EXPECT_EQ(requests("POST", "/api/heavy"), (std::vector<std::string>{"/api/heavy/h-api-test/stop"}));
  EXPECT_FALSE(shown("run-b-queue:h-api-test"));
  EXPECT_TRUE(shown("run-b-queue:h-api-release"));
}

// Docker reports a port published on IPv4 and IPv6 as two entries with the same host port.
TEST_F(Section, AContainerPortPublishedTwiceIsOfferedOnce) {
  hub().add_route(R"({"method": "GET", "path": "/api/running", "body": {"spaces": [{"spaceId": "s-web",
      "processes": [], "containers": [{"id": "px", "name": "proxy", "image": "nginx", "state": "running",
      "ports": [{"host": 8080, "container": 80, "protocol": "tcp"}, {"host": 8080, "container": 80, "protocol": "tcp"},
                {"host": 53, "container": 53, "protocol": "udp"}]}]}]}})");
  start();
  ASSERT_TRUE(shown("run-c-px"));
  const std::string row = text_of("run-c-px");
  EXPECT_NE(row.find(":8080"), std::string::npos) << row;
  EXPECT_EQ(row.find("+1"), std::string::npos) << row;

  click("context-menu-run-c-px", gui::MouseButton::Right);
  auto menu = kit::open_menu_of("context-menu-run-c-px", t.app());
  ASSERT_TRUE(menu);
  const std::string listed = scene_text(*window, "popup-menu-" + std::to_string(menu->id()));
  const std::string entry = no_spaces("Open localhost:8080 in browser");
  std::size_t times = 0;
  for (auto at = listed.find(entry); at != std::string::npos; at = listed.find(entry, at + 1)) ++times;
  EXPECT_EQ(times, 1u) << listed;
  EXPECT_EQ(listed.find(no_spaces("localhost:53")), std::string::npos) << "udp is not offered";
}

TEST_F(Section, RowMenuOffersPortsLogsAndDetails) {
  start();
  click("context-menu-run-p-48102", gui::MouseButton::Right);
  EXPECT_TRUE(shown("menu-row-Open localhost:5173 in browser"));
  EXPECT_TRUE(shown("menu-row-Open localhost:24678 in browser"));
  EXPECT_TRUE(shown("menu-row-Copy address"));
  EXPECT_TRUE(shown("menu-row-Open agent"));
  EXPECT_TRUE(shown("menu-row-Stop process"));
  click("menu-row-Show log in browser");
  ASSERT_FALSE(t.platform().opened_urls.empty());
  EXPECT_EQ(t.platform().opened_urls.back(), hub().url() + "/processes?log=process:48102");

  click("context-menu-run-p-48102", gui::MouseButton::Right);
  click("menu-row-Copy details");
  auto copied = t.platform().read_from_clipboard();
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->starts_with("vite --port 5173\nPorts: localhost:5173, localhost:24678\nPID: 48102\n"));

  // Workers unfold under their caret.
  EXPECT_FALSE(shown("run-w-48130"));
  window->simulate_hover("run-p-48102");
  click("caret.run.workers.s-web.vite --port 5173");
  EXPECT_TRUE(shown("run-w-48130"));
}

}  // namespace
