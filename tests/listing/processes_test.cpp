// The processes kind: rows grouped by space or by kind, load messages, the running-only switch,
// the buttons and menu that hand stops to the root, and the empty states.
#include "../remote/hub_process.h"
#include "fixture.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "state/listing/filters.h"
#include "views/app/zoom.h"
#include "views/ui/common.h"

namespace {

using namespace listing_test;

listing::RunningFeed feed() {
  api::RunningListing l;
  api::SpaceRunning web;
  web.space_id = "s-web";
  api::RunningProcess vite;
  vite.pid = 41;
  vite.name = "node";
  vite.command = "node vite.js";
  vite.ports = {5173};
  vite.can_stop = true;
  vite.agent_id = "c-login";
  web.processes = {vite};
  api::RunningContainer db;
  db.id = "abc";
  db.name = "db";
  db.image = "postgres:16";
  db.state = "exited";
  web.containers = {db};
  api::SpaceRunning api_space;
  api_space.space_id = "s-api";
  api::RunningBuild build;
  build.id = "b1";
  build.pid = 7;
  build.command = "make all";
  build.state = "running";
  build.can_stop = true;
  api_space.builds = {build};
  l.spaces = {web, api_space};
  l.container_error = "docker is not running";
  listing::RunningFeed f;
  f.state = l;
  f.tops = {{"s-web", "web", {{"s-web", "web", std::string("main")}}}, {"s-api", "api", {{"s-api", "api", std::nullopt}}}};
  f.running_count = 2;
  f.host = "localhost";
  return f;
}

void push_running(Bench& b, listing::RunningFeed f) {
  b.act([&](ListingPage& p, gui::Context<ListingPage>& c) {
    p.set_running(std::move(f), c);
    p.set_feeds(demo_feeds(), c);
  });
}

// One managed host "box" with runner "r1" (host "h") running `jobs`, shown on the page.
void show_runner_jobs(Bench& b, std::vector<api::RunnerJob> jobs, api::RunnerState state = api::RunnerState::Other) {
  api::RunnersOverview overview;
  overview.manager = true;
  api::RunnerHostSummary host;
  host.host.name = "box";
  api::RunnerSummary runner;
  runner.host_id = "h";
  runner.name = "r1";
  runner.state = state;
  runner.jobs = std::move(jobs);
  host.runners = {runner};
  overview.hosts = {host};
  b.act([&](ListingPage& p, gui::Context<ListingPage>& c) {
    p.runners = overview;
    c.notify();
  });
}

// The job "unit tests" of run 100 of demo/web.
api::RunnerJob unit_tests_job() {
  api::RunnerJob job;
  job.repo = "demo/web";
  job.run_id = 100;
  job.attempt = 1;
  job.job = "unit tests";
  job.url = "https://github.com/demo/web/actions/runs/100";
  return job;
}

// Waiting builds all have pid 0; the stop names the one build by its id, so that only it leaves
// the queue.
TEST(ProcessListing, StopOfAWaitingBuildNamesItsId) {
  Bench b(ListingKind::Processes);
  listing::RunningFeed f = feed();
  auto& space = std::get<api::RunningListing>(f.state).spaces[1];
  space.builds[0].id = "queue:h-test";
  space.builds[0].pid = 0;
  space.builds[0].state = "queued";
  space.builds.push_back(space.builds[0]);
  space.builds[1].id = "queue:h-release";
  push_running(b, std::move(f));
  b.click("process-stop-bqueue:h-test");
  ASSERT_EQ(b.requests.size(), 1u);
  const auto* build = std::get_if<sidebar::running::BuildStop>(&std::get<app::page_request::StopRunning>(b.requests[0]).item);
  ASSERT_TRUE(build);
  EXPECT_EQ(build->id, "queue:h-test");
  EXPECT_TRUE(build->queued);
}

TEST(ProcessListing, GroupsMessagesAndActions) {
  Bench b(ListingKind::Processes);
  std::filesystem::path filters = b.filters_path();
  push_running(b, feed());
  EXPECT_NE(b.text().find(no_spaces("Demo · 2 running")), std::string::npos);
  EXPECT_NE(b.text().find("Docker:dockerisnotrunning"), std::string::npos);
  EXPECT_TRUE(b.shown("list-section-space.s-web"));
  EXPECT_TRUE(b.shown("list-section-space.s-api"));
  EXPECT_TRUE(b.shown("process-port-p41-5173"));
  EXPECT_NE(b.text("process-agent-p41").find("Fix"), std::string::npos);
  EXPECT_TRUE(b.shown("process-start-cabc"));  // an exited container starts, and has no stop
  EXPECT_FALSE(b.shown("process-stop-cabc"));

  b.click("process-stop-p41");
  ASSERT_EQ(b.requests.size(), 1u);
  const auto* stop = std::get_if<app::page_request::StopRunning>(&b.requests[0]);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->item, sidebar::running::StopTarget(sidebar::running::ProcessStop{"node vite.js", 41}));
  b.click("process-start-cabc");
  ASSERT_EQ(b.requests.size(), 2u);
  EXPECT_EQ(std::get<app::page_request::StopRunning>(b.requests[1]).item,
            sidebar::running::StopTarget(sidebar::running::ContainerAction{"abc", "db", "start"}));

  b.click("processes-group-by-kind");
  EXPECT_TRUE(b.shown("list-section-kind.servers"));
  EXPECT_TRUE(b.shown("list-section-kind.builds"));
  EXPECT_FALSE(b.shown("list-section-space.s-web"));
  b.click("list-section-kind.builds");
  EXPECT_FALSE(b.shown("list-process-bb1"));
  EXPECT_NE(read_text(b.sections_path()).find("\"processes.kind.builds\": false"), std::string::npos);

  b.click("processes-running-only");
  EXPECT_FALSE(b.shown("list-process-cabc"));
  EXPECT_TRUE(listing::listing_filters::load(filters).processes.only_running);
}

// A space that no row has any more narrows nothing and has no pill, though it stays chosen; Clear
// takes every choice back and stores the defaults.
TEST(ProcessListing, AGoneSpaceIsSetAsideAndClearTakesEveryChoiceBack) {
  Bench b(ListingKind::Processes);
  push_running(b, feed());
  b.click("processes-kind");
  b.click("menu-row-Builds");
  EXPECT_TRUE(b.shown("list-process-bb1"));
  EXPECT_FALSE(b.shown("list-process-p41"));
  b.act([](ListingPage& p, gui::Context<ListingPage>& c) {
    p.change_filters([](ListingPage& me) { me.process_filter.top_id = "s-gone"; }, c);
  });
  EXPECT_TRUE(b.shown("list-process-bb1"));
  EXPECT_FALSE(b.shown("processes-filters-clear-space"));
  EXPECT_NE(b.text("processes-space").find("Allspaces"), std::string::npos);
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).processes.top_id, std::optional<std::string>("s-gone"));

  b.click("processes-filters-clear-all");
  EXPECT_TRUE(b.shown("list-process-p41"));
  EXPECT_TRUE(b.shown("list-process-cabc"));
  EXPECT_FALSE(b.shown("processes-filters-clear-kind"));
  EXPECT_EQ(listing::listing_filters::load(b.filters_path()).processes, listing::ProcessFilter{});
}

TEST(ProcessListing, TheMenuOfARow) {
  Bench b(ListingKind::Processes);
  listing::RunningFeed two_ports = feed();
  std::get<api::RunningListing>(two_ports.state).spaces[0].processes[0].ports = {5173, 24678};
  push_running(b, two_ports);
  b.w->simulate_click("list-process-p41", gui::MouseButton::Right);
  b.redraw();
  for (const char* row : {"menu-row-Open localhost:5173 in browser", "menu-row-Open localhost:24678 in browser",
                          "menu-row-Copy address", "menu-row-Copy command",
                          "menu-row-Copy details", "menu-row-Show details", "menu-row-Open space", "menu-row-Stop server",
                          "menu-row-Open agent \u00b7 Fix the login redirect"})
    EXPECT_TRUE(b.shown(row)) << row;
  // In the menu's order, the stop set apart from the rest by a separator.
  const std::vector<std::string> order = {"menu-row-Open localhost:5173 in browser", "menu-row-Copy address",
                                          "menu-row-Open agent \u00b7 Fix the login redirect", "menu-row-Copy command",
                                          "menu-row-Copy details", "menu-row-Show details", "menu-row-Open space",
                                          "menu-row-Stop server"};
  EXPECT_EQ(b.rows(order), order);
  auto top = [&](const std::string& id) { return b.w->bounds_of(id)->origin.y.value; };
  const float step = top("menu-row-Show details") - top("menu-row-Copy details");
  EXPECT_GT(top("menu-row-Stop server") - top("menu-row-Open space"), step + 1.f);
  b.click("menu-row-Copy address");  // the first port's, with two
  EXPECT_EQ(b.t.platform().read_from_clipboard(), std::optional<std::string>("http://localhost:5173"));
}

TEST(ProcessListing, EmptyStatesAndAFailedLoad) {
  Bench b(ListingKind::Processes);
  push_running(b, listing::RunningFeed{});
  EXPECT_FALSE(b.shown("listing-scroll"));
  EXPECT_EQ(b.text().find("Nothingrunning"), std::string::npos);  // nothing loaded yet
  listing::RunningFeed failed;
  failed.state = std::string("hub is not answering");
  push_running(b, failed);
  EXPECT_NE(b.text().find("Couldnotloadwhatisrunning:hubisnotanswering"), std::string::npos);
  EXPECT_NE(b.text().find("Nothingrunning"), std::string::npos);
  push_running(b, feed());
  b.click("processes-running-only");
  b.act([](ListingPage& p, gui::Context<ListingPage>& c) {
    p.change_filters([](ListingPage& me) { me.process_filter.query = "nothing like it"; }, c);
  });
  EXPECT_NE(b.text().find("Nomatches"), std::string::npos);
}

TEST(ProcessListing, TheRunnersFold) {
  corvex::test::HubProcess hub({"--data", "demo"});
  ASSERT_TRUE(hub.started());
  corvex::remote::Host host;
  host.id = hub.server_id();
  host.name = "Fixture";
  host.urls = {hub.url()};
  host.token = hub.token();
  Bench b(ListingKind::Processes, std::nullopt, true, api::ApiClient(corvex::remote::Connection::create(host)));
  push_running(b, feed());
  auto wait = [&](std::uint32_t loads) {
    for (int i = 0; i < 300 && b.state().runner_loads < loads; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      b.redraw();
    }
    ASSERT_GE(b.state().runner_loads, loads);
  };
  wait(1);
  EXPECT_NE(b.text().find("Runners3"), std::string::npos);
  EXPECT_TRUE(b.shown("list-runner-local/web-runner-1"));
  EXPECT_NE(b.text("list-runner-build-box/api-runner").find("Offline(lastseen)"), std::string::npos);
  EXPECT_NE(b.text("list-runner-local/web-runner-2").find("ARM64"), std::string::npos);
  ASSERT_TRUE(b.state().runners);
  const auto& second = b.state().runners->hosts.at(0).runners.at(0).jobs.at(1);  // run 880, finished
  std::string finished = "list-runner-job-local/web-runner-1/demo/web/880/1/test/" + std::to_string(second.started_at);
  b.click(finished);
  ASSERT_FALSE(b.t.platform().opened_urls.empty());
  // The key goes in as a query value.
  EXPECT_EQ(b.t.platform().opened_urls.back(), hub.url() + "/processes?log=runner-job%3Alocal%2Fdemo%2Fweb%2F8801");

  b.click("runners-fold");
  EXPECT_FALSE(b.shown("list-runner-local/web-runner-1"));
  EXPECT_NE(read_text(b.sections_path()).find("\"processes.runners\": false"), std::string::npos);

  // A failed load drops the fold until a load succeeds again.
  hub.add_route(R"({"path":"/api/runners","status":500,"times":1})");
  changes::bump(changes::ChangeTopic::Runners);
  for (int i = 0; i < 300 && b.state().runner_loads < 2; ++i) {
    b.t.advance_clock(std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b.redraw();
  }
  ASSERT_GE(b.state().runner_loads, 2u);
  EXPECT_FALSE(b.state().runners);
  EXPECT_FALSE(b.shown("runners-fold"));
}

// A runner lists its first five jobs only, each with its outcome; without a client a finished
// job's row opens its page on GitHub.
TEST(ProcessListing, ARunnerShowsItsFirstFiveJobs) {
  Bench b(ListingKind::Processes);
  push_running(b, feed());
  std::vector<api::RunnerJob> jobs;
  for (int i = 0; i < 8; ++i) {
    api::RunnerJob job;
    job.repo = "demo/web";
    job.run_id = 100 + i;
    job.attempt = 1;
    job.job = "test";
    job.workflow = "CI";
    job.started_at = 1000 * i;
    job.finished_at = 2000 * i + 1;
    job.conclusion = i == 0 ? std::optional<std::string>("timed_out") : std::nullopt;
    job.url = "https://github.com/demo/web/actions/runs/" + std::to_string(100 + i);
    jobs.push_back(job);
  }
  show_runner_jobs(b, std::move(jobs), api::RunnerState::Busy);
  auto job_row = [](int i) { return "list-runner-job-h/r1/demo/web/" + std::to_string(100 + i) + "/1/test/" + std::to_string(1000 * i); };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(b.shown(job_row(i))) << i;
  EXPECT_FALSE(b.shown(job_row(5)));
  EXPECT_NE(b.text(job_row(0)).find("Timedout"), std::string::npos) << b.text(job_row(0));
  EXPECT_NE(b.text(job_row(1)).find("Done"), std::string::npos);
  b.click(job_row(1));
  ASSERT_FALSE(b.t.platform().opened_urls.empty());
  EXPECT_EQ(b.t.platform().opened_urls.back(), "https://github.com/demo/web/actions/runs/101");
}

// At 150 % in a page as narrow as a 760 px window leaves it, a job row still names its job: the
// outcome and the start time give way first.
TEST(ProcessListing, ANarrowJobRowKeepsItsTitle) {
  Bench b(ListingKind::Processes);
  struct Zoomed {
    gui::App& app;
    ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  } zoomed{b.t.app()};
  app::apply_zoom(b.t.app(), 150);
  b.t.platform().windows.back()->resize({gui::px(500), gui::px(800)});
  push_running(b, feed());
  api::RunnerJob job = unit_tests_job();
  job.workflow = "CI";
  show_runner_jobs(b, {job});
  const std::string row = "list-runner-job-h/r1/demo/web/100/1/unit tests/0";
  ASSERT_TRUE(b.shown(row));
  EXPECT_EQ(b.text(row).rfind("CI/unit", 0), 0u) << b.text(row);
  EXPECT_LE(b.w->bounds_of("runner-job-github-h/r1/demo/web/100/1/unit tests/0")->right().value, 500.5f);
}

// A job's GitHub button is faint at rest and lights up under the pointer, as the other small
// buttons of the page do.
TEST(ProcessListing, AJobsGithubButtonLightsUpUnderThePointer) {
  Bench b(ListingKind::Processes);
  push_running(b, feed());
  show_runner_jobs(b, {unit_tests_job()});
  const std::string button = "runner-job-github-h/r1/demo/web/100/1/unit tests/0";
  ASSERT_TRUE(b.shown(button));
  auto icon_colour = [&]() -> std::optional<gui::Rgba> {
    b.w->draw();
    const auto area = b.w->bounds_of(button);
    const float scale = b.w->window().scale_factor();
    if (!area) return std::nullopt;
    for (const auto& s : b.w->scene().monochrome_sprites()) {
      if (!std::holds_alternative<gui::SvgKey>(s.source)) continue;
      gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                     gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area->contains(centre)) return s.color;
    }
    return std::nullopt;
  };
  const auto rest = icon_colour();
  ASSERT_TRUE(rest);
  EXPECT_EQ(*rest, ui::pal().fg_faint.to_rgba());
  b.w->simulate_hover(button);
  const auto hovered = icon_colour();
  ASSERT_TRUE(hovered);
  EXPECT_EQ(*hovered, ui::pal().fg.to_rgba());
}

// A workspace running a thousand processes: only the rows in view are built, so the page stays
// quick to draw at every poll of the running feed, and the wheel brings the last one in.
TEST(ProcessListing, AThousandProcessesBuildOnlyTheRowsInView) {
  Bench b(ListingKind::Processes);
  listing::RunningFeed f = feed();
  auto& web = std::get<api::RunningListing>(f.state).spaces[0];
  web.processes.clear();
  for (std::uint32_t pid = 1000; pid < 2000; ++pid) {
    api::RunningProcess p;
    p.pid = pid;
    p.name = "node";
    p.command = "node worker-" + std::to_string(pid) + ".js";
    web.processes.push_back(p);
  }
  push_running(b, std::move(f));
  EXPECT_TRUE(b.shown("list-section-space.s-web"));
  EXPECT_TRUE(b.shown("list-process-p1000"));
  EXPECT_FALSE(b.shown("list-process-p1999"));
  EXPECT_FALSE(b.shown("list-process-bb1"));  // the api group, below the thousand

  for (int i = 0; i < 40 && !b.shown("list-process-bb1"); ++i)
    b.w->simulate_scroll("listing-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-2000)));
  EXPECT_TRUE(b.shown("list-process-bb1"));
  EXPECT_TRUE(b.shown("list-section-space.s-api"));
  EXPECT_FALSE(b.shown("list-process-p1000"));
  b.click("list-section-space.s-api");  // its fold still works down here
  EXPECT_FALSE(b.shown("list-process-bb1"));
}

// The numbers' heads read whole, also with the sort arrow beside them.
TEST(ProcessListing, NumberHeadsShowTheirWholeLabelWhenSorted) {
  Bench b(ListingKind::Processes);
  push_running(b, feed());
  for (const auto& [index, label] : std::vector<std::pair<int, std::string>>{{8, "CPU"}, {9, "Memory"}, {10, "Uptime"}}) {
    const std::string id = "list-head-" + std::to_string(index);
    b.click(id);
    EXPECT_EQ(b.text(id), label) << id;
  }
}

}  // namespace

// In a window of common width (1440 px less the sidebar) the columns of names give way, so the
// numbers and the row's actions stay in view instead of past the window's right edge.
TEST(ProcessListing, TheNumbersAndActionsStayInViewInACommonWindow) {
  Bench b(ListingKind::Processes);
  b.t.platform().windows.back()->resize({gui::px(1180), gui::px(800)});
  push_running(b, feed());
  auto head = [&](int i) { return *b.w->bounds_of("list-head-" + std::to_string(i)); };
  EXPECT_LE(head(11).right().value, 1180.5f) << "the actions";
  EXPECT_FLOAT_EQ(head(10).size.width.value, 112.f) << "the uptime keeps its width";
  EXPECT_GE(head(1).size.width.value, 240.f) << "the name keeps its room";
  EXPECT_LT(head(4).size.width.value, 160.f) << "the branch gives way";
  EXPECT_FLOAT_EQ(head(2).size.width.value, 110.f) << "the kind's word stays whole";
}

// At 150 % the table is wider than the page: the scrollbar under it brings the last columns in.
TEST(ProcessListing, AWideTableScrollsSidewaysByItsScrollbar) {
  Bench b(ListingKind::Processes);
  struct Zoomed {
    gui::App& app;
    ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  } zoomed{b.t.app()};
  app::apply_zoom(b.t.app(), 150);
  b.t.platform().windows.back()->resize({gui::px(1180), gui::px(800)});
  push_running(b, feed());
  auto actions = [&] { return b.w->bounds_of("list-head-11")->right().value; };
  EXPECT_GT(actions(), 1180.f);
  const auto found = b.w->bounds_of("processes-scrollbar");
  ASSERT_TRUE(found);
  const auto bar = *found;
  const gui::Point<gui::Pixels> end{gui::px(bar.right().value - 2), gui::px(bar.top().value + bar.size.height.value / 2)};
  b.w->simulate_mouse_down(end, gui::MouseButton::Left);
  b.w->simulate_mouse_up(end, gui::MouseButton::Left);
  b.redraw();
  EXPECT_LE(actions(), 1180.5f);
}
