// The page as the user meets it: its load states, the manager switch, the host cards and rows with
// their actions and confirmations, and the add-host form.
#include "runners_settings_fixture.h"

namespace views_runners_settings_test {
namespace {

const char* kManagerOff = R"({"path":"/api/runners","body":{"manager":false,"managerId":"m1","gh":{"ok":false},
  "hosts":[{"host":{"id":"h1","name":"box","transport":"local"},"stale":false,"runners":[]}]}})";

TEST_F(RunnersTest, BeforeTheFirstAnswerThePageWaitsThenShowsTheHosts) {
  route(R"({"path":"/api/runners","delayMs":400,"times":1,"body":{"manager":true,"managerId":"m1","gh":{"ok":true},"hosts":[]}})");
  open(false);
  EXPECT_FALSE(state().overview);
  EXPECT_FALSE(state().load_failed);
  for (const char* bar : {"runner-0-control", "runner-1-control", "runner-2-control"}) EXPECT_TRUE(shown(bar)) << bar;
  EXPECT_FALSE(shown("runner-add-host"));
  w->simulate_click("runner-manager");  // disabled: nothing is sent
  wait_loads(1);
  EXPECT_TRUE(writes().empty());
  EXPECT_FALSE(shown("runner-0-control"));
  EXPECT_TRUE(says("No runner hosts yet: add one below."));
  EXPECT_TRUE(shown("runner-add-host"));
}

TEST_F(RunnersTest, AFailedLoadShowsOnlyUntilAnOverviewIsKnown) {
  route(R"({"path":"/api/runners","status":500,"times":1})");
  open();
  EXPECT_TRUE(state().load_failed);
  EXPECT_TRUE(says("This host could not list its runners."));
  EXPECT_FALSE(shown("runner-0-control"));

  // A "runners" change reloads at once; the success replaces the note.
  changes::bump(changes::ChangeTopic::Runners);
  wait_loads(2);
  EXPECT_FALSE(state().load_failed);
  EXPECT_FALSE(says("This host could not list its runners."));
  EXPECT_TRUE(shown("runner-row-local/web-runner-1"));

  // A later failure keeps what was shown.
  route(R"({"path":"/api/runners","status":500,"times":1})");
  changes::bump(changes::ChangeTopic::Runners);
  wait_loads(3);
  EXPECT_TRUE(state().load_failed);
  EXPECT_TRUE(shown("runner-row-local/web-runner-1"));
  EXPECT_FALSE(says("This host could not list its runners."));
}

TEST_F(RunnersTest, WithoutChangesTheOverviewReloadsEveryFifteenSeconds) {
  open();
  ASSERT_EQ(loads_seen(), 1u);
  t.advance_clock(std::chrono::seconds(14));
  settle();
  EXPECT_EQ(state().loads, 1u);
  t.advance_clock(std::chrono::milliseconds(1500));
  wait_loads(2);
  EXPECT_EQ(loads_seen(), 2u);
}

TEST_F(RunnersTest, WithTheManagerOffOnlyTheSwitchShows) {
  route(kManagerOff);
  open();
  EXPECT_TRUE(says("Turn it on on the one host whose gh login fetches tokens"));
  EXPECT_FALSE(says("Each host's runners"));
  EXPECT_FALSE(shown("runner-host-h1"));
  EXPECT_FALSE(shown("runner-add-host"));

  // The switch moves before the hub answers; the reload after the answer brings the hub's value.
  now([](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.set_manager(true, c); });
  EXPECT_TRUE(state().manager_busy);
  EXPECT_TRUE(state().overview->manager);
  EXPECT_TRUE(says("Each host's runners"));
  settle();
  wait_loads(2);
  EXPECT_FALSE(state().manager_busy);
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].method, "PUT");
  EXPECT_EQ(writes()[0].target, "/api/runners/manager");
  EXPECT_EQ(writes()[0].body, R"({"manager":true})");
  EXPECT_FALSE(state().overview->manager);
  EXPECT_TRUE(notifications().empty());
}

TEST_F(RunnersTest, AFailedManagerChangeIsANotice) {
  open();
  route(R"({"method":"PUT","path":"/api/runners/manager","status":500})");
  click("runner-manager");
  EXPECT_EQ(writes().at(0).body, R"({"manager":false})");
  EXPECT_EQ(notifications(), std::vector<std::string>{"Could not change the runner manager: the server did not answer."});
}

TEST_F(RunnersTest, HostCardsShowWhatTheOverviewSays) {
  open();
  EXPECT_TRUE(says("Manager id fixture-hub \u00b7 gh: logged in as demo"));
  EXPECT_TRUE(says("this computer This computer as gha-runner \u00b7 linux-x64 \u00b7 corvex-runner 0.9.2 \u00b7 actions/runner 2.321.0 "
                   "\u00b7 Docker rootless",
                   "runner-host-local"));
  EXPECT_TRUE(says("build-box ssh ci@build-box", "runner-host-build-box"));
  EXPECT_EQ(no_spaces(text("runner-host-error-build-box")),
            no_spaces("ssh: connect to host build-box port 22: Connection timed out (runners as last seen)"));
  EXPECT_FALSE(shown("runner-host-error-local"));

  // Chips: the fixed three, then the runner's own labels as they are.
  EXPECT_TRUE(says("web-runner-2 demo/web Idle self-hosted Linux ARM64 self-hosted ephemeral", "runner-row-local/web-runner-2"));
  EXPECT_TRUE(shown("runner-ephemeral-local/web-runner-2"));
  EXPECT_FALSE(shown("runner-ephemeral-local/web-runner-1"));

  // Running runners offer Stop and Restart; the others Start. A runner of another manager can be
  // taken over.
  for (const char* id : {"runner-stop-local/web-runner-1", "runner-restart-local/web-runner-1", "runner-start-build-box/api-runner",
                         "runner-take-over-build-box/api-runner", "runner-managed-build-box/api-runner"})
    EXPECT_TRUE(shown(id)) << id;
  for (const char* id : {"runner-start-local/web-runner-1", "runner-stop-build-box/api-runner", "runner-take-over-local/web-runner-1",
                         "runner-managed-local/web-runner-1"})
    EXPECT_FALSE(shown(id)) << id;
  EXPECT_TRUE(says("managed by studio-hub", "runner-managed-build-box/api-runner"));

  // The current job opens its page; the log button the hub's log page, its key as a query value.
  EXPECT_EQ(no_spaces(text("runner-job-local/web-runner-1")), no_spaces("Running CI / unit tests"));
  click("runner-job-local/web-runner-1");
  click("runner-log-local/web-runner-1");
  const auto& opened = t.platform().opened_urls;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://github.com/demo/web/actions/runs/900/job/9001");
  EXPECT_EQ(opened[1], hub().url() + "/processes?log=runner%3Alocal%2Fweb-runner-1");

  // A host that cannot be reached starts nothing.
  click("runner-start-build-box/api-runner");
  EXPECT_TRUE(writes().empty());
}

// In a page as narrow as the smallest window leaves it, a host's buttons move under its name
// instead of running past the card.
TEST_F(RunnersTest, ANarrowHostHeaderKeepsItsButtonsInside) {
  open();
  t.platform().windows.back()->resize({gui::px(250), gui::px(2400)});
  settle();
  auto header = w->bounds_of("runner-host-local");
  auto forget = w->bounds_of("runner-forget-local");
  ASSERT_TRUE(header && forget);
  EXPECT_LE(forget->origin.x.value + forget->size.width.value, 250.f);
  EXPECT_GT(forget->origin.y.value, header->origin.y.value + 1);  // on a line of its own
}

// A header with room for the name and the buttons but little more moves the buttons under the
// name too: the host line keeps enough width to be read, not a lone ellipsis beside them.
TEST_F(RunnersTest, AHostLineIsNotSqueezedToAnEllipsis) {
  open();
  for (float width : {300.f, 340.f, 380.f, 420.f}) {
    SCOPED_TRACE(width);
    t.platform().windows.back()->resize({gui::px(width), gui::px(2400)});
    settle();
    w->draw();
    auto line = w->bounds_of("runner-host-line-local");
    auto forget = w->bounds_of("runner-forget-local");
    ASSERT_TRUE(line && forget);
    const bool buttons_below = forget->origin.y.value > line->origin.y.value + line->size.height.value - 1;
    EXPECT_TRUE(buttons_below || line->size.width.value >= 96.f) << line->size.width.value;
  }
}

// At the page's usual width the host line is cut short; resting on it shows the whole line.
TEST_F(RunnersTest, ACutHostLineShowsWholeUnderThePointer) {
  open();
  t.platform().windows.back()->resize({gui::px(570), gui::px(2400)});
  settle();
  w->draw();
  ASSERT_FALSE(says("Docker rootless", "runner-host-line-local"));
  w->simulate_hover("runner-host-line-local");
  t.advance_clock(std::chrono::seconds(1));
  t.run_until_parked();
  w->draw();
  ASSERT_TRUE(shown("kit-tooltip"));
  EXPECT_TRUE(says("This computer as gha-runner \u00b7 linux-x64 \u00b7 corvex-runner 0.9.2 \u00b7 actions/runner 2.321.0 \u00b7 Docker rootless",
                   "kit-tooltip"));
}

// In a narrow page a runner's buttons go under its name and labels, which keep the width they
// need: the repository and the chips are not squeezed to an ellipsis beside the buttons.
TEST_F(RunnersTest, ANarrowRunnerRowPutsItsButtonsUnderItsLabels) {
  open();
  const std::string chip = "runner-managed-build-box/api-runner", remove = "runner-remove-build-box/api-runner";
  auto wide = w->bounds_of(chip);
  ASSERT_TRUE(wide);
  t.platform().windows.back()->resize({gui::px(280), gui::px(2400)});
  settle();
  w->draw();
  auto narrow = w->bounds_of(chip);
  auto button = w->bounds_of(remove);
  ASSERT_TRUE(narrow && button);
  EXPECT_NEAR(narrow->size.width.value, wide->size.width.value, 0.5f);
  EXPECT_TRUE(says("api-runner demo/api Offline", "runner-row-build-box/api-runner"));
  EXPECT_LE(button->origin.x.value + button->size.width.value, 280.f);
  EXPECT_GT(button->origin.y.value, narrow->origin.y.value);  // on a line of their own, below
}

TEST_F(RunnersTest, HostsWithoutRunnersAndJobsThatAreNoWebPages) {
  route(R"({"path":"/api/runners","body":{"manager":true,"managerId":"m1","gh":{"ok":false},"hosts":[
    {"host":{"id":"h1","name":"box","transport":"ssh"},"error":"unreachable","stale":true,"runners":[]},
    {"host":{"id":"h2","name":"vps","transport":"ssh","ssh":"vps"},"stale":false,"runners":[
      {"hostId":"h2","name":"r1","repo":"o/r","labels":[],"arch":"x64","ephemeral":false,"state":"paused","managedBy":"m1",
       "currentJob":{"repo":"o/r","runId":1,"attempt":1,"job":"build","workflow":"CI","event":"push","startedAt":1,
                     "refused":false,"url":"file:///etc/passwd"},"jobs":[]}]}]}})");
  open();
  EXPECT_TRUE(says("Manager id m1 \u00b7 gh: "));
  // No runners: the error alone (nothing was last seen) and the empty note.
  EXPECT_EQ(no_spaces(text("runner-host-error-h1")), "unreachable");
  EXPECT_TRUE(says("No runners on this host yet."));
  // An unknown state reads "Unknown" and offers Start; the same manager's runner is not foreign.
  EXPECT_TRUE(says("r1 o/r Unknown self-hosted Linux X64", "runner-row-h2/r1"));
  EXPECT_TRUE(shown("runner-start-h2/r1"));
  EXPECT_FALSE(shown("runner-take-over-h2/r1"));
  EXPECT_EQ(no_spaces(text("runner-job-h2/r1")), no_spaces("Running CI / build"));
  click("runner-job-h2/r1");
  EXPECT_TRUE(t.platform().opened_urls.empty());
}

// The runners of a host that reports them as last seen say so beside their state, with or
// without an error about the host; a current host's runners do not.
TEST_F(RunnersTest, RunnersLastSeenSaySoBesideTheirState) {
  route(R"({"path":"/api/runners","body":{"manager":true,"managerId":"m1","gh":{"ok":true},"hosts":[
    {"host":{"id":"h1","name":"box","transport":"ssh","ssh":"box"},"stale":true,"runners":[
      {"hostId":"h1","name":"r1","repo":"o/r","labels":[],"arch":"x64","ephemeral":false,"state":"idle"}]},
    {"host":{"id":"h2","name":"vps","transport":"ssh","ssh":"vps"},"error":"unreachable","stale":true,"runners":[
      {"hostId":"h2","name":"r2","repo":"o/r","labels":[],"arch":"x64","ephemeral":false,"state":"busy"}]},
    {"host":{"id":"h3","name":"new","transport":"ssh","ssh":"new"},"runners":[
      {"hostId":"h3","name":"r3","repo":"o/r","labels":[],"arch":"x64","ephemeral":false,"state":"idle"}]}]}})");
  open();
  EXPECT_TRUE(says("r1 o/r Idle (last seen)", "runner-row-h1/r1"));
  EXPECT_TRUE(says("r2 o/r Busy (last seen)", "runner-row-h2/r2"));
  EXPECT_TRUE(says("r3 o/r Idle self-hosted", "runner-row-h3/r3"));
}

TEST_F(RunnersTest, RunnerActionsSendOneRequestAndReload) {
  struct Case {
    const char* button;
    const char* answer;  // an override of the action's route, or none
    const char* target;
    const char* notice;  // none: no notice
  };
  const Case cases[] = {
      {"runner-stop-local/web-runner-1", nullptr, "/api/runners/local/web-runner-1/stop", nullptr},
      {"runner-restart-local/web-runner-1", R"({"method":"POST","path":"/api/runners/local/web-runner-1/restart","status":500})",
       "/api/runners/local/web-runner-1/restart", "Could not restart web-runner-1: the server did not answer."},
      {"runner-take-over-build-box/api-runner",
       R"({"method":"POST","path":"/api/runners/build-box/api-runner/take-over","status":409,"body":{"error":"registered elsewhere"}})",
       "/api/runners/build-box/api-runner/take-over", "Could not take over api-runner: registered elsewhere"},
  };
  open();
  std::uint32_t loads = state().loads;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    hub().reset();
    if (c.answer) route(c.answer);
    std::size_t notices = notifications().size();
    click(c.button);
    wait_loads(++loads);  // every answer, good or bad, is followed by a reload
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    EXPECT_EQ(writes()[0].target, c.target);
    EXPECT_EQ(writes()[0].body, "");
    EXPECT_TRUE(state().busy.empty());
    if (c.notice) {
      ASSERT_EQ(notifications().size(), notices + 1);
      EXPECT_EQ(notifications().back(), c.notice);
    } else {
      EXPECT_EQ(notifications().size(), notices);
    }
  }
}

TEST_F(RunnersTest, ABusyRunnerTakesNoSecondAction) {
  open();
  route(R"({"method":"POST","path":"/api/runners/local/web-runner-1/stop","status":204,"delayMs":200})");
  api::RunnerSummary one = runner("local", "web-runner-1"), two = runner("local", "web-runner-2");
  api::RunnerHostSummary local = host("local");
  gui::Window& window = w->window();
  now([&](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.runner_action(one, "stop", c); });
  EXPECT_TRUE(state().busy.count("local/web-runner-1"));
  now([&](RunnersSettings& p, gui::Context<RunnersSettings>& c) {
    p.runner_action(one, "restart", c);
    p.confirm_remove_runner(one, local, window, c);
  });
  EXPECT_FALSE(shown("confirm-ok"));  // no removal dialog while busy
  // Another runner of the host stays usable.
  now([&](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.confirm_remove_runner(two, local, window, c); });
  EXPECT_TRUE(shown("confirm-ok"));
  click("confirm-cancel");
  settle();
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].target, "/api/runners/local/web-runner-1/stop");
  EXPECT_TRUE(state().busy.empty());
}

TEST_F(RunnersTest, AnAnswerAfterTheWindowClosedChangesNothing) {
  open();
  route(R"({"method":"POST","path":"/api/runners/local/web-runner-1/stop","status":500,"delayMs":200})");
  api::RunnerSummary one = runner("local", "web-runner-1");
  now([&](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.runner_action(one, "stop", c); });
  std::uint64_t before = changes::counter(changes::ChangeTopic::Runners);
  w->window().close();
  w.reset();
  page.reset();
  root.reset();
  t.run_until_parked();
  ASSERT_EQ(writes().size(), 1u);  // the hub still got it
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Runners), before);
}

TEST_F(RunnersTest, RemovalSaysWhatGoesAndAsksTheHubForIt) {
  open();
  click("runner-remove-local/web-runner-2");
  EXPECT_TRUE(says("Remove web-runner-2?"));
  EXPECT_TRUE(says("It is unregistered from demo/web and its unit, work dir and files are deleted on this computer. A job it runs is cancelled."));
  click("confirm-ok");
  // The host cannot be reached: only the registration on GitHub goes.
  click("runner-remove-build-box/api-runner");
  EXPECT_TRUE(says("build-box cannot be reached: the runner is removed on GitHub only, and its files stay on the host until "
                   "corvex-runner remove api-runner --local-only runs there."));
  click("confirm-ok");
  settle();
  auto sent = writes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "DELETE");
  EXPECT_EQ(sent[0].target, "/api/runners/local/web-runner-2");
  EXPECT_EQ(sent[1].target, "/api/runners/build-box/api-runner?github=demo%2Fapi");
}

TEST_F(RunnersTest, ForgettingAHostTheHubRefusesLeavesItListed) {
  open();
  route(R"({"method":"DELETE","path":"/api/runners/hosts/build-box","status":409,"body":{"error":"host has runners"}})");
  click("runner-forget-build-box");
  EXPECT_TRUE(says("Forget build-box?"));
  EXPECT_TRUE(says("Its runners keep running there and stay registered on GitHub; this host stops managing them"));
  click("confirm-ok");
  settle();
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].method, "DELETE");
  EXPECT_EQ(writes()[0].target, "/api/runners/hosts/build-box");
  EXPECT_EQ(notifications(), std::vector<std::string>{"Could not forget build-box: host has runners"});
  EXPECT_TRUE(shown("runner-host-build-box"));
}

// ---- adding a host

TEST_F(RunnersTest, AnSshHostIsSentWithItsTrimmedDestination) {
  open();
  EXPECT_EQ(state().run_as_input.read(t.app()).text(), "gha-runner");
  // Nothing to send yet, then destinations that are refused; only a typed one colours the border.
  for (const char* bad : {"", "ci box", "ci@box/x", "-oProxyCommand=x"}) {
    type_into("runner-ssh", bad);
    click("runner-add-host");
    EXPECT_TRUE(writes().empty()) << bad;
    EXPECT_EQ(danger_border("runner-ssh"), *bad != 0) << bad;
  }
  route(R"({"method":"POST","path":"/api/runners/hosts","status":204,"delayMs":200})");
  type_into("runner-ssh", "  ci@[fe80::1]:2222 ");
  EXPECT_FALSE(danger_border("runner-ssh"));
  now([](RunnersSettings& p, gui::Context<RunnersSettings>& c) { p.submit_host(c); });
  EXPECT_TRUE(state().adding_host);
  EXPECT_TRUE(says("Checking\u2026", "runner-add-host"));
  settle();
  wait_loads(2);
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].target, "/api/runners/hosts");
  EXPECT_EQ(writes()[0].body, R"({"transport":"ssh","ssh":"ci@[fe80::1]:2222","runAs":"gha-runner"})");
  // The destination goes; the run-as user and the choice stay.
  EXPECT_EQ(state().ssh_input.read(t.app()).text(), "");
  EXPECT_EQ(state().run_as_input.read(t.app()).text(), "gha-runner");
  EXPECT_TRUE(state().host_over_ssh);
  EXPECT_FALSE(state().adding_host);
  EXPECT_TRUE(says("Add host", "runner-add-host"));
}

TEST_F(RunnersTest, AFailedHostStaysUnderTheFormUntilTheUserMovesOn) {
  open();
  route(R"({"method":"POST","path":"/api/runners/hosts","status":400,"body":{"error":"ssh: no key for ci@box"}})");
  type_into("runner-ssh", "ci@box");
  click("runner-add-host");
  EXPECT_EQ(no_spaces(text("runner-add-host-error")), no_spaces("ssh: no key for ci@box"));
  EXPECT_TRUE(notifications().empty());
  EXPECT_EQ(state().ssh_input.read(t.app()).text(), "ci@box");

  click("runner-host-where-SSH");  // already chosen
  EXPECT_TRUE(shown("runner-add-host-error"));
  type_into("runner-run-as", "gha");  // an edit clears it
  EXPECT_FALSE(shown("runner-add-host-error"));

  click("runner-add-host");
  EXPECT_TRUE(shown("runner-add-host-error"));
  click("runner-host-where-This computer");
  EXPECT_FALSE(shown("runner-add-host-error"));
  EXPECT_FALSE(shown("runner-ssh"));

  // This computer needs no destination; an empty user is none.
  hub().reset();
  type_into("runner-run-as", "");
  click("runner-add-host");
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].body, R"({"transport":"local","runAs":null})");
}

}  // namespace
}  // namespace views_runners_settings_test
