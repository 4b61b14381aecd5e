#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/test_paths.h"
#include "../support/ui_fixture.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/checks/checks_pane.h"
#include "views/ui/common.h"

namespace {

using pull_checks::ChecksPane;
using namespace std::chrono_literals;

corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// The demo itself, whose writes change what it answers.
corvex::test::HubProcess& demo_hub() {
  static auto* process = new corvex::test::HubProcess({"--demo"});
  return *process;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

class ChecksPaneTest : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::optional<gui::Entity<ChecksPane>> pane;
  std::optional<gui::TestWindow> w;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
  }
  void TearDown() override {
    pane.reset();
    w.reset();
    t.run_until_parked();
  }
  void open(std::uint32_t number = 39, corvex::test::HubProcess& server = hub()) {
    corvex::remote::Host h;
    h.id = server.server_id();
    h.name = "Studio";
    h.urls = {server.url()};
    h.token = server.token();
    pane = ChecksPane::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), "s-web", number);
    auto root = kit::Root::make(t.app(), gui::AnyView(*pane));
    // Short enough that the run page's list scrolls.
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(260)}};
    w.emplace(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
    w->draw();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  void click(const std::string& id) {
    w->draw();
    w->simulate_click(id);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  // Refresh ticks of five seconds each.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      t.advance_clock(5s);
      settle();
    }
  }
  const ChecksPane& me() { return pane->read(t.app()); }
  static std::size_t count(const std::string& method, const std::string& path, corvex::test::HubProcess& server = hub()) {
    std::size_t n = 0;
    const json::Value log = server.requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == method && e.find("path")->as_string() == path) ++n;
    return n;
  }
  static constexpr const char* kChecks = "/api/spaces/s-web/pull-requests/39/checks";
};

// While the checks load, every bar of the placeholder stands out from the pane, also where the
// light theme's controls are as pale as the panel.
TEST_F(ChecksPaneTest, TheLoadingBarsShowInTheLightTheme) {
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  theme::sync_kit(t.app());
  open();
  ASSERT_TRUE(shown("pr-checks-loading"));
  const auto area = *w->bounds_of("pr-checks-loading");
  const float scale = w->window().scale_factor();
  std::size_t bars = 0;
  for (const auto& q : w->window().scene().quads()) {
    // The bars and blocks, not the panels behind them.
    if (q.background.is_transparent() || q.bounds.size.height / scale > 20) continue;
    const float x = q.bounds.origin.x / scale, y = q.bounds.origin.y / scale;
    if (x < area.origin.x.value || y < area.origin.y.value || x >= area.origin.x.value + area.size.width.value ||
        y >= area.origin.y.value + area.size.height.value)
      continue;
    ++bars;
    EXPECT_GE(gui::contrast_ratio(gui::Hsla::from_rgba(q.background.solid), ui::pal().panel), 1.075f)
        << "a bar at " << x << "," << y << " is lost on the panel";
  }
  EXPECT_GE(bars, 10u);
  settle();
}

TEST_F(ChecksPaneTest, OpensOnTheFailedRunWithItsFailedJobAndItsFirstError) {
  open();
  EXPECT_TRUE(shown("pr-checks-loading"));
  settle();
  EXPECT_TRUE(has(text("pr-checks-tree-header"), "2 workflow runs"));
  EXPECT_EQ(me().selected_run, 7101u);
  EXPECT_TRUE(shown("pr-checks-run-7101"));
  EXPECT_TRUE(shown("pr-checks-job-9102"));
  EXPECT_TRUE(shown("pr-checks-section")) << "the plain checks follow the runs";
  EXPECT_TRUE(has(text("pr-checks-section"), "Other checks"));
  EXPECT_TRUE(shown("pr-checks-other-0"));
  // Only the failed job is open, so only its log is read.
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log"), 1u);
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/39/checks/jobs/9101/log"), 0u);
  // The failed step is open with its lines; the error line shows its prefix and the run page
  // scrolled so that the error sits eight rows below the top.
  EXPECT_TRUE(has(text("pr-checks-line-9102-4-12"), "Error: Process completed with exit code 1."));
  EXPECT_TRUE(has(text("pr-checks-line-9102-4-13"), "Warning: Tests: 1 failed"));
  EXPECT_FALSE(me().reveal_job);
  const auto& rows = *me().run_rows;
  auto at = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::line_row(4, 1, 12));
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(me().run_list.scroll_top().item_ix, static_cast<std::size_t>(at - rows.begin()) - 8);
  // A later draw reads nothing more.
  settle();
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log"), 1u);
  // The step's group is closed: its header shows, its lines do not.
  EXPECT_TRUE(shown("pr-checks-line-9102-4-2"));
  EXPECT_FALSE(shown("pr-checks-line-9102-4-3"));
  click("pr-checks-line-9102-4-2");
  EXPECT_TRUE(shown("pr-checks-line-9102-4-3"));
  // The line number opens the line on the forge and leaves the group as it is.
  click("pr-checks-line-n-9102-4-2");
  ASSERT_FALSE(t.platform().opened_urls.empty());
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/demo/web/actions/runs/7101/job/9102#step:4:3");
  EXPECT_TRUE(shown("pr-checks-line-9102-4-3"));
  // Line numbers of two digits still get a gutter of three, so short and long steps line up.
  auto gutter = w->bounds_of("pr-checks-line-n-9102-4-0");
  ASSERT_TRUE(gutter);
  EXPECT_NEAR(gutter->size.width.value, 7.3f * 3 + 44, 0.5f);
}

// A job's header counts its steps, "step" for one and "steps" otherwise.
TEST_F(ChecksPaneTest, JobHeadersSumUpTheirStateAndSteps) {
  open(42);
  settle();
  for (const auto& [header, summary] : {std::pair{"pr-checks-job-header-9201", "lint passed · 1 step"},
                                        std::pair{"pr-checks-job-header-9202", "unit tests running · 2 steps"},
                                        std::pair{"pr-checks-job-header-9206", "docs skipped · 0 steps"}}) {
    ASSERT_TRUE(shown(header)) << header;
    const std::string text_of = text(header);
    EXPECT_TRUE(has(text_of, summary)) << text_of;
    EXPECT_FALSE(has(text_of, std::string(summary) + "s")) << text_of;
  }
}

TEST_F(ChecksPaneTest, TreeClicksFoldRunsAndOpenJobs) {
  open();
  settle();
  click("pr-checks-run-7101");  // the selected, open run folds and stays selected
  EXPECT_FALSE(shown("pr-checks-job-9102"));
  EXPECT_EQ(me().selected_run, 7101u);
  click("pr-checks-run-7101");
  EXPECT_TRUE(shown("pr-checks-job-9102"));
  click("pr-checks-job-9101");  // a passed job opens and its log is read
  EXPECT_TRUE(me().expanded_jobs.at(9101));
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/39/checks/jobs/9101/log"), 1u);
  EXPECT_EQ(me().run_list.scroll_top().item_ix, 0u) << "the first job's header is the first row";
  EXPECT_TRUE(has(text("pr-checks-job-header-9101"), "passed · 3 steps"));
  EXPECT_TRUE(has(text("pr-checks-job-header-9102"), "failed · 5 steps"));
  click("pr-checks-run-7102");
  EXPECT_EQ(me().selected_run, 7102u);
  EXPECT_TRUE(has(text("pr-checks-run-header"), "pull request · attempt 2"));
  EXPECT_FALSE(shown("pr-checks-rerun")) << "a passed run with no failed job offers no re-run";
  // A job header toggles its job; the forge button opens the job without toggling.
  click("pr-checks-job-header-9104");
  EXPECT_TRUE(shown("pr-checks-step-9104-1"));
  click("pr-checks-job-open-9104");
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/demo/web/actions/runs/7102/job/9104");
  EXPECT_TRUE(shown("pr-checks-step-9104-1"));
  click("pr-checks-job-header-9104");
  EXPECT_FALSE(shown("pr-checks-step-9104-1"));
}

TEST_F(ChecksPaneTest, AReloadKeepsThePickedRunWhileItIsListed) {
  open();
  settle();
  click("pr-checks-run-7102");
  ASSERT_EQ(me().selected_run, 7102u);
  const std::size_t loads = count("GET", kChecks);
  tick();  // the queued review check reloads every tick
  ASSERT_EQ(count("GET", kChecks), loads + 1);
  EXPECT_EQ(me().selected_run, 7102u);
  EXPECT_TRUE(has(text("pr-checks-run-header"), "pull request · attempt 2"));
  // A reload that no longer lists it falls back to the failed run and shows its failed job's
  // first error.
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "body": {"headSha": "b", "supported": true,
    "canRerun": true, "others": [{"name": "code review", "state": "queued"}], "runs": [{"id": 7101, "workflow": "CI", "title": "t",
    "event": "pull_request", "state": "failed", "url": "u", "attempt": 1, "jobs": [{"id": 9102, "name": "unit tests",
    "state": "failed", "url": "u", "steps": [{"number": 4, "name": "Run tests", "state": "failed"}]}]}]}})");
  tick();
  EXPECT_EQ(me().selected_run, 7101u);
  EXPECT_FALSE(me().reveal_job);
  const auto& rows = *me().run_rows;
  auto at = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::line_row(4, 0, 12));
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(me().run_list.scroll_top().item_ix, static_cast<std::size_t>(at - rows.begin()) - 8);
  EXPECT_TRUE(has(text("pr-checks-line-9102-4-12"), "Error: Process completed with exit code 1."));
}

// A plain check opens its page on the forge; one without a page does nothing.
TEST_F(ChecksPaneTest, AnOtherCheckOpensItsPage) {
  open();
  settle();
  click("pr-checks-run-7101");  // folded, so both plain checks fit
  ASSERT_TRUE(shown("pr-checks-other-1"));
  click("pr-checks-other-0");
  ASSERT_EQ(t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/demo/web/pull/39");
  click("pr-checks-other-1");
  EXPECT_EQ(t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(me().selected_run, 7101u) << "a plain check has no page of its own here";
}

TEST_F(ChecksPaneTest, TheLogScrollsSidewaysTogetherWithinItsWidth) {
  open();
  settle();
  // The longest shown line has 63 characters: 63 × 7.3 − 320 px of extra width.
  const float max = 63 * 7.3f - 320;
  auto sideways = [&](float dx) {
    w->simulate_scroll("pr-checks-line-9102-4-12", gui::ScrollDelta::of_pixels(gui::px(dx), gui::px(0)));
    settle();
    return *me().log_offset;
  };
  EXPECT_FLOAT_EQ(sideways(-100), 100);
  EXPECT_FLOAT_EQ(sideways(-1000), max);
  EXPECT_FLOAT_EQ(sideways(5000), 0);
  // With Shift held a plain wheel scrolls the log sideways (most mice have no sideways wheel).
  gui::Modifiers shift;
  shift.shift = true;
  w->simulate_scroll("pr-checks-line-9102-4-12", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-60)), gui::TouchPhase::Moved, shift);
  settle();
  EXPECT_FLOAT_EQ(*me().log_offset, 60);
  w->simulate_scroll("pr-checks-line-9102-4-12", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(60)), gui::TouchPhase::Moved, shift);
  settle();
  EXPECT_FLOAT_EQ(*me().log_offset, 0);
  // A plain vertical wheel is the list's.
  const auto top = me().run_list.scroll_top();
  w->simulate_scroll("pr-checks-line-9102-4-12", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-40)));
  settle();
  EXPECT_FLOAT_EQ(*me().log_offset, 0);
  EXPECT_NE(me().run_list.scroll_top(), top);
}

TEST_F(ChecksPaneTest, AnotherRunStartsAtTheLeftAndAPickShowsTheJobsStepsAsTheyCome) {
  open();
  settle();
  w->simulate_scroll("pr-checks-line-9102-4-12", gui::ScrollDelta::of_pixels(gui::px(-100), gui::px(0)));
  settle();
  ASSERT_FLOAT_EQ(*me().log_offset, 100);
  click("pr-checks-run-7102");
  EXPECT_EQ(me().selected_run, 7102u);
  EXPECT_FLOAT_EQ(*me().log_offset, 0) << "another run's log starts at its left edge";
  click("pr-checks-run-7101");
  // The user closes the failed step; a pick of its job from outside shows it open again.
  ASSERT_TRUE(shown("pr-checks-step-9102-4"));
  click("pr-checks-step-9102-4");
  const auto error_row = pull_checks::RunPageRow::line_row(4, 1, 12);
  auto holds_error = [&] {
    const auto& rows = *me().run_rows;
    return std::find(rows.begin(), rows.end(), error_row) != rows.end();
  };
  ASSERT_FALSE(holds_error());
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) { p.show_selection({7101, 9102}, c); });
  settle();
  EXPECT_TRUE(holds_error());
  EXPECT_TRUE(shown("pr-checks-line-9102-4-12"));
}

// A group inside a group: folding the outer one hides the inner one with all its lines, even when
// the inner one was left open, and a search hit deep inside opens every group around it.
TEST_F(ChecksPaneTest, NestedGroupsFoldWithTheirOuterGroupAndOpenAroundAHit) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log", "body": {"jobId": 9102,
      "complete": true, "available": true, "steps": [{"number": 4, "name": "Run tests", "dropped": 0, "lines": [
        {"n": 1, "kind": "group", "text": "outer", "depth": 0, "group": 3},
        {"n": 2, "kind": "group", "text": "inner", "depth": 1, "group": 1},
        {"n": 3, "kind": "plain", "text": "deep needle", "depth": 2},
        {"n": 4, "kind": "plain", "text": "outer tail", "depth": 1},
        {"n": 5, "kind": "error", "text": "after the groups", "depth": 0}]}]}})");
  open();
  settle();
  // The outer group's header at the top of the short window, so its lines fit below it.
  const auto& rows = *me().run_rows;
  auto at = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::line_row(4, 1, 0));
  ASSERT_NE(at, rows.end());
  pane->update(t.app(), [i = static_cast<std::size_t>(at - rows.begin())](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.run_list.scroll_to(gui::ListState::ScrollTop{i, gui::px(0)});
    c.notify();
  });
  settle();
  ASSERT_TRUE(shown("pr-checks-line-9102-4-0"));
  EXPECT_FALSE(shown("pr-checks-line-9102-4-1"));
  click("pr-checks-line-9102-4-0");
  click("pr-checks-line-9102-4-1");
  EXPECT_TRUE(shown("pr-checks-line-9102-4-2"));
  click("pr-checks-line-9102-4-0");
  EXPECT_FALSE(shown("pr-checks-line-9102-4-1"));
  EXPECT_FALSE(shown("pr-checks-line-9102-4-2")) << "the inner group's line stays under its folded outer group";
  EXPECT_TRUE(shown("pr-checks-line-9102-4-4"));
  click("pr-checks-line-9102-4-0");
  EXPECT_TRUE(shown("pr-checks-line-9102-4-2")) << "the inner group kept its own state";
  click("pr-checks-line-9102-4-1");
  click("pr-checks-line-9102-4-0");
  ASSERT_FALSE(shown("pr-checks-line-9102-4-2"));

  me().search_input->read(t.app()).focus(w->window());
  w->draw();
  w->simulate_input("needle");
  settle();
  EXPECT_TRUE(shown("pr-checks-line-9102-4-1")) << "the inner group's header shows above the hit";
  EXPECT_TRUE(shown("pr-checks-line-9102-4-2"));
  EXPECT_TRUE(shown("pr-checks-line-9102-4-3")) << "the outer group is open around it";
}

// Tabs in a log line reach the next stop of eight columns, as in the terminal that printed them,
// so tab-separated columns line up; styling and search hits keep to their characters.
TEST_F(ChecksPaneTest, TabsInALogLineReachTheNextStopOfEight) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log", "body": {"jobId": 9102,
      "complete": true, "available": true, "steps": [{"number": 4, "name": "Run tests", "dropped": 0, "lines": [
        {"n": 1, "kind": "plain", "text": "a\tz", "depth": 0},
        {"n": 2, "kind": "plain", "text": "abcdefg\tz", "depth": 0},
        {"n": 3, "kind": "plain", "text": "0123456789\tz", "depth": 0, "spans": [{"text": "0123456789\t", "fg": 2}, {"text": "z", "bold": true}]},
        {"n": 4, "kind": "error", "text": "0123456789abcdez", "depth": 0}]}]}})");
  open();
  settle();
  const auto& rows = *me().run_rows;
  auto at = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::line_row(4, 1, 0));
  ASSERT_NE(at, rows.end());
  pane->update(t.app(), [i = static_cast<std::size_t>(at - rows.begin())](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.run_list.scroll_to(gui::ListState::ScrollTop{i, gui::px(0)});
    c.notify();
  });
  settle();
  auto x_of = [&](int line, char c) {
    auto g = views_test::glyph_sprite(*w, "pr-checks-line-9102-4-" + std::to_string(line), c);
    return g ? g->bounds.origin.x : -1.0f;
  };
  auto x_of_a = [&](int line, char c) { return x_of(line, c) - x_of(line, line == 0 || line == 1 ? 'a' : '0'); };
  ASSERT_GT(x_of(0, 'z'), 0);
  const float cell = x_of_a(1, 'b');
  ASSERT_GT(cell, 0);
  EXPECT_NEAR(x_of_a(0, 'z'), 8 * cell, 0.5f) << "one tab after one character reaches column 8";
  EXPECT_NEAR(x_of_a(1, 'z'), 8 * cell, 0.5f) << "one tab after seven characters reaches column 8";
  EXPECT_NEAR(x_of_a(2, 'z'), 16 * cell, 0.5f) << "a tab past column 8 reaches column 16, also across styled spans";
  EXPECT_NEAR(x_of_a(3, 'z'), 15 * cell, 0.5f) << "a line without tabs measures the cells alike";
}

TEST_F(ChecksPaneTest, LogSearchCountsStepsAndWraps) {
  open();
  settle();
  ASSERT_TRUE(me().search_input);
  me().search_input->read(t.app()).focus(w->window());
  w->draw();
  w->simulate_input("   ");
  settle();
  EXPECT_FALSE(shown("pr-checks-search-count")) << "a blank query shows no counter";
  w->simulate_input("pass");
  settle();
  EXPECT_TRUE(has(text("pr-checks-search-count"), "5"));
  // The hits sit in a closed group: it opens for them, with no entry of its own.
  EXPECT_TRUE(shown("pr-checks-line-9102-4-3"));
  EXPECT_TRUE(me().open_groups.empty());
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(has(text("pr-checks-search-count"), "1 / 5"));
  for (int i = 0; i < 5; ++i) w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(has(text("pr-checks-search-count"), "1 / 5")) << "Enter wraps from the last hit to the first";
  const auto& rows = *me().run_rows;
  auto at = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::line_row(4, 1, 3));
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(me().run_list.scroll_top().item_ix, static_cast<std::size_t>(at - rows.begin()) - 4);
  // A stepped-to hit past the end (the hits shrank on a reload) counts as none.
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.current_hit = 7;
    c.notify();
  });
  settle();
  EXPECT_EQ(no_spaces(text("pr-checks-search-count")), "5");
  w->simulate_input("x");
  settle();
  EXPECT_FALSE(me().current_hit) << "typing forgets the stepped-to hit";
  EXPECT_TRUE(has(text("pr-checks-search-count"), "0"));
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_FALSE(me().current_hit) << "Enter without hits changes nothing";
}

// Enter steps to a hit in a job the user closed: the job and the hit's step open to show it.
TEST_F(ChecksPaneTest, SteppingToAHitOpensItsClosedJobAndStep) {
  open();
  settle();
  click("pr-checks-job-9101");         // opens the passed job and reads its log
  click("pr-checks-job-header-9101");  // and closes it again; the log stays
  ASSERT_FALSE(me().expanded_jobs.at(9101));
  ASSERT_FALSE(shown("pr-checks-step-9101-1"));
  me().search_input->read(t.app()).focus(w->window());
  w->draw();
  w->simulate_input("runner version");
  settle();
  ASSERT_FALSE(shown("pr-checks-line-9101-1-0")) << "a hit in a closed job stays hidden until stepped to";
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(has(text("pr-checks-search-count"), "1 /"));
  EXPECT_TRUE(shown("pr-checks-step-9101-1"));
  EXPECT_TRUE(has(text("pr-checks-line-9101-1-0"), "Current runner version"));
}

// The colour the frame painted the first glyph `c` inside an element in.
std::optional<gui::Rgba> glyph_color(gui::TestWindow& w, const std::string& id, char c) {
  auto s = views_test::glyph_sprite(w, id, c);
  return s ? std::optional<gui::Rgba>(s->color) : std::nullopt;
}

bool same(std::optional<gui::Rgba> a, gui::Rgba b) {
  return a && std::abs(a->r - b.r) < 0.01f && std::abs(a->g - b.g) < 0.01f && std::abs(a->b - b.b) < 0.01f && std::abs(a->a - b.a) < 0.01f;
}

// Whether the frame filled a box centred inside an element with this colour.
bool filled_in(gui::TestWindow& w, const std::string& id, gui::Hsla colour) {
  w.draw();
  auto area = w.bounds_of(id);
  if (!area) return false;
  const float scale = w.window().scale_factor();
  for (const auto& q : w.scene().quads()) {
    gui::Point<gui::Pixels> centre{gui::px((q.bounds.origin.x + q.bounds.size.width / 2) / scale),
                                   gui::px((q.bounds.origin.y + q.bounds.size.height / 2) / scale)};
    if (area->contains(centre) && same(q.background.solid, colour.to_rgba())) return true;
  }
  return false;
}

// A log line takes its colours from its spans: the theme's terminal colour for an index under 16,
// the kind's colour for a larger index, the colour of a "#rrggbb" text, and the subtle text colour
// for a dim span without one. Lines the log dropped are counted above the first line.
TEST_F(ChecksPaneTest, LogSpansTakeTheirColoursAndDroppedLinesAreCounted) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log", "body": {"jobId": 9102, "complete": true,
    "available": true, "steps": [{"number": 4, "name": "Run tests", "dropped": 500, "lines": [
      {"n": 501, "kind": "error", "depth": 0, "text": "Kkk Www Ggg Ddd", "spans": [{"text": "Kkk", "fg": 9}, {"text": " "},
       {"text": "Www", "fg": 200}, {"text": " "}, {"text": "Ggg", "fg": "#00ff00"}, {"text": " "}, {"text": "Ddd", "dim": true}]}]}]}})");
  open();
  settle();
  // The note and the line sit under the job's other steps: bring them to the top.
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.run_list.scroll_to(gui::ListState::ScrollTop{6, gui::px(0)});
    c.notify();
  });
  settle();
  EXPECT_TRUE(has(text("pr-checks-note-9102-3"), "500 earlier lines are only on GitHub."));
  const std::string line = "pr-checks-line-9102-4-0";
  ASSERT_TRUE(shown(line));
  const auto& p = theme::palette();
  EXPECT_TRUE(same(glyph_color(*w, line, 'K'), p.terminal_ansi[9]));
  EXPECT_TRUE(same(glyph_color(*w, line, 'W'), p.fg_muted.to_rgba())) << "an index past the sixteen leaves the line's colour";
  EXPECT_TRUE(same(glyph_color(*w, line, 'G'), gui::Rgba{0, 1, 0, 1}));
  EXPECT_TRUE(same(glyph_color(*w, line, 'D'), p.fg_subtle.to_rgba()));
}

// A line the search found is tinted and its matches are marked, the stepped-to line's more
// strongly; an error line keeps its own tint.
TEST_F(ChecksPaneTest, SearchMarksItsMatchesInTheLines) {
  open();
  settle();
  const auto& p = theme::palette();
  me().search_input->read(t.app()).focus(w->window());
  w->draw();
  w->simulate_input("exit");
  settle();
  const std::string line = "pr-checks-line-9102-4-12";  // "Process completed with exit code 1."
  ASSERT_TRUE(shown(line));
  EXPECT_TRUE(filled_in(*w, line, p.danger.opacity(0.10f)));
  EXPECT_FALSE(filled_in(*w, line, p.warning.opacity(0.06f))) << "the error tint stays";
  EXPECT_TRUE(filled_in(*w, line, p.warning.opacity(0.25f)));
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(filled_in(*w, line, p.warning.opacity(0.55f))) << "the stepped-to hit is marked more strongly";
  // A plain line that holds a hit takes the search tint.
  me().search_input->update(t.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text("Expected", c); });
  settle();
  ASSERT_TRUE(shown("pr-checks-line-9102-4-9"));
  EXPECT_TRUE(filled_in(*w, "pr-checks-line-9102-4-9", p.warning.opacity(0.06f)));
  EXPECT_FALSE(filled_in(*w, "pr-checks-line-9102-4-10", p.warning.opacity(0.06f)));
}

// A job to reveal with no failed step is brought up by its heading.
TEST_F(ChecksPaneTest, AFailedJobWithoutAFailedStepIsRevealedByItsHeading) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "body": {"headSha": "a", "supported": true,
    "canRerun": false, "others": [], "runs": [{"id": 7101, "workflow": "CI", "title": "t", "event": "push", "state": "failed",
    "url": "u", "attempt": 1, "jobs": [
      {"id": 9101, "name": "lint", "state": "passed", "url": "u", "steps": [{"number": 1, "name": "a", "state": "passed"}]},
      {"id": 9103, "name": "build", "state": "passed", "url": "u", "steps": [{"number": 1, "name": "a", "state": "passed"}]},
      {"id": 9102, "name": "unit tests", "state": "failed", "url": "u", "steps": [{"number": 1, "name": "s1", "state": "passed"}, {"number": 2, "name": "s2", "state": "passed"}, {"number": 3, "name": "s3", "state": "passed"}, {"number": 4, "name": "s4", "state": "passed"}, {"number": 5, "name": "s5", "state": "passed"}, {"number": 6, "name": "s6", "state": "passed"}, {"number": 7, "name": "s7", "state": "passed"}, {"number": 8, "name": "s8", "state": "passed"}, {"number": 9, "name": "s9", "state": "passed"}, {"number": 10, "name": "s10", "state": "passed"}]}]}]}})");
  open();
  settle();
  EXPECT_FALSE(me().reveal_job);
  EXPECT_EQ(me().run_list.scroll_top().item_ix, 2u) << "the failed job's heading is the third row";
  EXPECT_TRUE(shown("pr-checks-job-header-9102"));
  EXPECT_FALSE(shown("pr-checks-job-header-9101"));
}

// While a job's log is on its way its open steps say so; a skipped step shows no time.
TEST_F(ChecksPaneTest, ALogOnItsWaySaysSoAndASkippedStepHasNoTime) {
  open();
  settle();
  const auto& rows = *me().run_rows;
  auto skipped = std::find(rows.begin(), rows.end(), pull_checks::RunPageRow::step_row(1, 4));
  ASSERT_NE(skipped, rows.end());
  pane->update(t.app(), [at = static_cast<std::size_t>(skipped - rows.begin())](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.run_list.scroll_to(gui::ListState::ScrollTop{at - 2, gui::px(0)});
    c.notify();
  });
  settle();
  ASSERT_TRUE(shown("pr-checks-step-9102-5"));
  EXPECT_TRUE(has(text("pr-checks-step-9102-5"), "Upload coverage"));
  EXPECT_FALSE(has(text("pr-checks-step-9102-5"), "0s")) << "the skipped step started and ended at once";
  // The log is read again (as after a reload that found the job finished): until it is there the
  // failed step reads that it is on its way.
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.job_logs.erase(9102);
    p.run_list.scroll_to(gui::ListState::ScrollTop{0, gui::px(0)});
    c.notify();
  });
  w->draw();
  w->draw();
  EXPECT_TRUE(has(text(), "Reading the log"));
  settle();
  EXPECT_FALSE(has(text(), "Reading the log"));
}

TEST_F(ChecksPaneTest, ReRunSendsOneRequestAndReloads) {
  open();
  settle();
  ASSERT_TRUE(shown("pr-checks-rerun"));
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed",
                      "status": 204, "delayMs": 300, "times": 1})");
  const std::uint32_t loads = me().loads_started;
  // Two clicks before the answer: the second changes nothing.
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.rerun(7101, c);
    p.rerun(7101, c);
  });
  EXPECT_TRUE(me().rerunning);
  EXPECT_TRUE(has(text("pr-checks-rerun"), "Re-running"));
  settle();
  EXPECT_EQ(count("POST", "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed"), 1u);
  EXPECT_EQ(me().loads_started, loads + 1) << "a re-run that went through reloads at once";
  EXPECT_TRUE(has(text("pr-checks-rerun"), "Re-run failed jobs"));

  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed",
                      "status": 403, "body": {"error": "the forge refused the re-run"}})");
  click("pr-checks-rerun");
  EXPECT_TRUE(has(text("pr-checks-rerun-error"), "the forge refused the re-run"));
  EXPECT_TRUE(shown("pr-checks-run-header")) << "the page stays";
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed", "status": 204})");
  click("pr-checks-rerun");
  EXPECT_FALSE(shown("pr-checks-rerun-error"));
}

// The forge took the re-run; a hub that says so in words rather than JSON still reads as success.
TEST_F(ChecksPaneTest, AReRunAnsweredInWordsIsASuccess) {
  open();
  settle();
  ASSERT_TRUE(shown("pr-checks-rerun"));
  hub().add_route(R"({"method": "POST", "path": "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed",
                      "status": 202, "text": "queued"})");
  const std::uint32_t loads = me().loads_started;
  click("pr-checks-rerun");
  EXPECT_EQ(count("POST", "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed"), 1u);
  EXPECT_FALSE(shown("pr-checks-rerun-error")) << text();
  EXPECT_EQ(me().loads_started, loads + 1) << "the checks load again as after any re-run";
}

// Against the demo hub: after the click the failed job waits in the queue (the tree's row says so
// and the button is gone while the run is under way), and a later reload finds it running.
TEST_F(ChecksPaneTest, AReRunShowsTheFailedJobQueuedThenRunning) {
  using api::CheckRunState;
  ASSERT_TRUE(demo_hub().started());
  demo_hub().reset();
  open(39, demo_hub());
  settle();
  auto job_state = [&](std::uint64_t id) {
    const api::ChecksView* view = me().checks.loaded();
    for (const auto& run : view ? view->runs : std::vector<api::CheckWorkflowRun>{})
      for (const auto& job : run.jobs)
        if (job.id == id) return std::optional<CheckRunState>(job.state);
    return std::optional<CheckRunState>();
  };
  auto wait_for = [&](std::uint64_t id, CheckRunState state) {
    for (int i = 0; i < 100 && job_state(id) != state; ++i) {
      std::this_thread::sleep_for(10ms);
      settle();
    }
    return job_state(id) == state;
  };
  ASSERT_TRUE(wait_for(9102, CheckRunState::Failed));
  click("pr-checks-rerun");
  EXPECT_EQ(count("POST", "/api/spaces/s-web/pull-requests/39/checks/runs/7101/rerun-failed", demo_hub()), 1u);
  ASSERT_TRUE(wait_for(9102, CheckRunState::Queued));
  EXPECT_EQ(job_state(9101), CheckRunState::Passed) << "a passed job is not run again";
  EXPECT_FALSE(shown("pr-checks-rerun"));
  std::this_thread::sleep_for(1100ms);
  tick();
  EXPECT_TRUE(wait_for(9102, CheckRunState::Running));
}

TEST_F(ChecksPaneTest, AFailedFirstLoadShowsItsErrorAndIsRetriedAfterAMinute) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "status": 502, "body": {"error": "the forge is down"}, "times": 1})");
  open();
  settle();
  EXPECT_TRUE(has(text("pr-checks-message"), "the forge is down"));
  tick(11);
  EXPECT_EQ(count("GET", kChecks), 1u) << "nothing runs, so no reload before a minute";
  tick();
  EXPECT_EQ(count("GET", kChecks), 2u);
  EXPECT_TRUE(shown("pr-checks-tree-header"));
  // A failed reload after a load keeps what is shown.
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "status": 500})");
  tick(12);
  EXPECT_EQ(count("GET", kChecks), 14u) << "a queued check reloads every tick; the failures keep the view";
  EXPECT_TRUE(shown("pr-checks-tree-header"));
}

// Checks or a log the hub sent but that cannot be read say so, not the JSON reader's message.
TEST_F(ChecksPaneTest, UnreadableChecksOrLogsSaySoInPlainWords) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log", "body": [1]})");
  open();
  settle();
  EXPECT_TRUE(has(text(), no_spaces("Could not read the log: the server's answer could not be read."))) << text();
  EXPECT_FALSE(has(text(), "line1column"));
  pane.reset();
  settle();
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "body": {"x": 1}})");
  open();
  settle();
  EXPECT_EQ(text("pr-checks-message"), no_spaces("Could not load the checks: the server's answer could not be read."));
}

TEST_F(ChecksPaneTest, SomethingRunningReloadsEveryFiveSecondsAndAnUnfinishedLogIsReadAgain) {
  open(42);
  settle();
  const std::string path = "/api/spaces/s-web/pull-requests/42/checks";
  EXPECT_EQ(count("GET", path), 1u);
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/42/checks/jobs/9202/log"), 0u) << "a running job is not open";
  click("pr-checks-job-header-9202");
  click("pr-checks-step-9202-2");
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/42/checks/jobs/9202/log"), 1u);
  EXPECT_TRUE(has(text(), "The log shows here once the job finishes."));
  tick();
  EXPECT_EQ(count("GET", path), 2u);
  // The job ends: its incomplete log is dropped and read again.
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/42/checks/jobs/9202/log",
                      "body": {"jobId": 9202, "complete": true, "available": true, "steps": []}})");
  std::string finished = R"({"path": "/api/spaces/s-web/pull-requests/42/checks", "body": {"headSha": "a", "supported": true,
    "canRerun": false, "others": [], "runs": [{"id": 7201, "workflow": "CI", "title": "t", "event": "push", "state": "passed",
    "url": "u", "attempt": 1, "jobs": [{"id": 9202, "name": "unit tests", "state": "passed", "url": "u",
    "steps": [{"number": 2, "name": "Run tests", "state": "passed"}]}]}]}})";
  hub().add_route(finished);
  tick();
  EXPECT_EQ(count("GET", "/api/spaces/s-web/pull-requests/42/checks/jobs/9202/log"), 2u);
  EXPECT_TRUE(has(text(), "No output."));
  // Nothing runs now: the next reload waits for the minute mark.
  const std::size_t before = count("GET", path);
  tick();
  EXPECT_EQ(count("GET", path), before);
}

TEST_F(ChecksPaneTest, ARunningJobAndItsRunReadAtLeastTheStepsTime) {
  // The forge stamped the job's and the run's start after the steps ran (a late stamp, or a hub
  // whose clock runs ahead of ours).
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/43/checks", "body": {"headSha": "a", "supported": true,
    "canRerun": false, "others": [], "runs": [{"id": 7301, "workflow": "CI", "title": "t", "event": "push", "state": "running",
    "url": "u", "attempt": 1, "startedAt": 4102444800000, "updatedAt": 4102444800000, "jobs": [{"id": 9301, "name": "unit tests", "state": "running", "url": "u", "startedAt": 4102444800000,
    "steps": [{"number": 1, "name": "Set up", "state": "passed", "startedAt": 1000, "completedAt": 61000},
              {"number": 2, "name": "Run tests", "state": "passed", "startedAt": 61000, "completedAt": 69000}]}]}]}})");
  open(43);
  settle();
  EXPECT_TRUE(has(text("pr-checks-job-9301"), "1m 8s")) << text("pr-checks-job-9301");
  EXPECT_TRUE(has(text("pr-checks-job-header-9301"), "1m 8s")) << text("pr-checks-job-header-9301");
  EXPECT_TRUE(has(text("pr-checks-run-duration"), "1m 8s")) << text("pr-checks-run-duration");
}

// At 150 % the run header's buttons and search box leave its title little room: the title is cut
// at its own edge instead of running on under the search box.
TEST_F(ChecksPaneTest, ATitleWithoutRoomStopsAtTheSearchBox) {
  app::apply_zoom(t.app(), 150);
  open();
  settle();
  ASSERT_TRUE(shown("pr-checks-rerun"));
  EXPECT_EQ(no_spaces(text("pr-checks-search")), "Searchlogs") << "only the box's own text lies in the box";
  app::apply_zoom(t.app(), 100);  // the zoom is process-wide
}

// A page too narrow for the header buttons' labels shows their icons, with the labels as
// tooltips, instead of running the last button past its edge; wide again, the labels come back.
TEST_F(ChecksPaneTest, ANarrowRunPageKeepsItsHeaderButtonsInside) {
  open();
  settle();
  auto inside = [&] {
    auto page = w->bounds_of("pr-checks-run-page");
    auto last = w->bounds_of("pr-checks-open-run");
    return page && last && last->right().value <= page->right().value + 0.5f;
  };
  ASSERT_TRUE(has(text("pr-checks-open-run"), "Open on GitHub"));
  t.platform().windows.back()->resize({gui::px(600), gui::px(260)});
  settle();
  ASSERT_TRUE(shown("pr-checks-rerun"));
  EXPECT_TRUE(inside());
  EXPECT_FALSE(has(text("pr-checks-open-run"), "Open on GitHub"));
  w->simulate_hover("pr-checks-open-run");
  t.advance_clock(2s);
  settle();
  EXPECT_TRUE(has(text(), "Open on GitHub")) << "the label shows as the tooltip";
  click("pr-checks-open-run");
  ASSERT_FALSE(t.platform().opened_urls.empty());
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/demo/web/actions/runs/7101");
  t.platform().windows.back()->resize({gui::px(1200), gui::px(260)});
  settle();
  EXPECT_TRUE(has(text("pr-checks-open-run"), "Open on GitHub"));
  EXPECT_TRUE(has(text("pr-checks-rerun"), "Re-run failed jobs"));
  EXPECT_TRUE(inside());
}

// In a narrow pane (a small window, a large zoom) the tree gives way, so that the run page keeps at
// least half the width and its log lines can still be read.
TEST_F(ChecksPaneTest, InANarrowPaneTheTreeGivesWayToTheRunPage) {
  open();
  settle();
  EXPECT_FLOAT_EQ(w->bounds_of("pr-checks-tree-column")->size.width.value, 264);
  for (const auto& [width, zoom] : {std::pair{300.f, 100u}, std::pair{560.f, 150u}}) {
    SCOPED_TRACE(testing::Message() << width << " px at " << zoom << " %");
    app::apply_zoom(t.app(), zoom);
    t.platform().windows.back()->resize({gui::px(width), gui::px(260)});
    settle();
    ASSERT_TRUE(shown("pr-checks-run-page"));
    EXPECT_GE(w->bounds_of("pr-checks-run-page")->size.width.value, width * 0.5f - 1);
    EXPECT_LE(w->bounds_of("pr-checks-run-page")->right().value, width + 0.5f);
    EXPECT_TRUE(shown("pr-checks-job-9102")) << "the tree is still there, only narrower";
    ASSERT_TRUE(shown("pr-checks-open-run"));
    EXPECT_LE(w->bounds_of("pr-checks-open-run")->right().value, w->bounds_of("pr-checks-run-page")->right().value + 0.5f)
        << "the header's buttons stay on the page";
    EXPECT_TRUE(has(text("pr-checks-run-list"), "Expected")) << "the log reads on the page: " << text("pr-checks-run-list");
  }
  app::apply_zoom(t.app(), 100);  // the zoom is process-wide
}

// Short of room a run's row keeps its workflow's name whole, and its subtitle gives way first.
TEST_F(ChecksPaneTest, ANarrowRunRowKeepsItsWorkflowsName) {
  open();
  settle();
  for (float width : {1200.f, 400.f}) {
    SCOPED_TRACE(width);
    t.platform().windows.back()->resize({gui::px(width), gui::px(260)});
    settle();
    const std::string row = text("pr-checks-run-7102");
    EXPECT_TRUE(has(row, "Preview deploy")) << row;
    EXPECT_TRUE(has(row, "pull")) << "the subtitle begins after it: " << row;
  }
}

// The hub hands over the forge's addresses; only web ones are given to the browser. A local file or
// another scheme would be opened by whatever handles it on this machine.
TEST_F(ChecksPaneTest, OnlyWebAddressesOpenInTheBrowser) {
  std::ifstream in(corvex::test::test_data_dir().parent_path() / "hub/data/api/checks/checks.json");
  std::string routes((std::istreambuf_iterator<char>(in)), {});
  std::string body = json::to_text(*json::parse(routes)->as_array()[0].find("body"));
  for (std::size_t at; (at = body.find("https://example.com")) != std::string::npos;) body.replace(at, 19, "file:///tmp/forge");
  hub().add_route(std::string(R"({"path": ")") + kChecks + R"(", "body": )" + body + "}");
  open();
  settle();
  ASSERT_TRUE(shown("pr-checks-line-n-9102-4-0"));
  click("pr-checks-line-n-9102-4-0");
  click("pr-checks-job-open-9102");
  click("pr-checks-open-run");
  click("pr-checks-run-7101");  // folded, so the plain checks show
  click("pr-checks-other-0");
  EXPECT_TRUE(t.platform().opened_urls.empty()) << t.platform().opened_urls.front();
}

TEST_F(ChecksPaneTest, AFailedLogStaysUntilTheJobIsAskedForAgain) {
  const std::string log = "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log";
  hub().add_route(R"({"path": ")" + log + R"(", "status": 503, "body": {"error": "the log store is down"}, "times": 1})");
  open();
  settle();
  EXPECT_TRUE(has(text(), "the log store is down"));
  tick(2);
  EXPECT_EQ(count("GET", log), 1u) << "draws and reloads do not read a failed log again";
  // Closing and opening the job asks for it again; the answer replaces the failure.
  click("pr-checks-job-header-9102");
  EXPECT_EQ(count("GET", log), 1u);
  click("pr-checks-job-header-9102");
  EXPECT_EQ(count("GET", log), 2u);
  EXPECT_TRUE(has(text("pr-checks-line-9102-4-12"), "Error: Process completed with exit code 1."));
  EXPECT_FALSE(has(text(), "the log store is down"));
  // A later failure replaces a log in turn; picking the job in the tree reads it again.
  pane->update(t.app(), [](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.apply_job_log(9102, api::Result<api::CheckJobLog>(api::Failure("gone again")), c);
  });
  settle();
  EXPECT_TRUE(has(text(), "gone again"));
  EXPECT_FALSE(shown("pr-checks-line-9102-4-12"));
  click("pr-checks-job-9102");
  EXPECT_EQ(count("GET", log), 3u);
  EXPECT_TRUE(shown("pr-checks-line-9102-4-12"));
}

// A log that does not read (a line kind this program does not know) says so in words, not in
// the JSON reader's.
TEST_F(ChecksPaneTest, AnUnreadableLogSaysSoInWords) {
  hub().add_route(R"({"path": "/api/spaces/s-web/pull-requests/39/checks/jobs/9102/log", "body": {"jobId": 9102,
    "complete": true, "available": true, "steps": [{"number": 4, "name": "Run tests", "dropped": 0,
    "lines": [{"n": 1, "kind": "info", "text": "x", "depth": 0}]}]}})");
  open();
  settle();
  EXPECT_TRUE(has(text(), no_spaces("Could not read the log: the server's answer could not be read."))) << text();
  EXPECT_FALSE(has(text(), "unknown variant"));
}

TEST_F(ChecksPaneTest, LogGroupsFoldPerJobAndStep) {
  open();
  settle();
  click("pr-checks-line-9102-4-2");
  EXPECT_TRUE(shown("pr-checks-line-9102-4-3"));
  ASSERT_EQ(me().open_groups.size(), 1u);
  const auto [job, step, n] = *me().open_groups.begin();
  EXPECT_EQ(job, 9102u);
  EXPECT_EQ(step, 4u);
  click("pr-checks-line-9102-4-2");
  EXPECT_FALSE(shown("pr-checks-line-9102-4-3")) << "a second click folds the group again";
  // The same header line number in another step or job is another group.
  const std::uint32_t line = n;
  pane->update(t.app(), [line](ChecksPane& p, gui::Context<ChecksPane>& c) {
    p.toggle_log_group(9102, 3, line, c);
    p.toggle_log_group(9101, 4, line, c);
  });
  settle();
  EXPECT_FALSE(shown("pr-checks-line-9102-4-3"));
  EXPECT_EQ(me().open_groups, (pull_checks::OpenGroups{{9102, 3, line}, {9101, 4, line}}));
}

TEST_F(ChecksPaneTest, EmptyAndUnsupportedViews) {
  struct Case {
    const char* body;
    const char* id;
    const char* want;
    const char* header = nullptr;  // the tree's header, when the tree shows
  };
  const Case cases[] = {
      {R"({"headSha": "a", "supported": false, "canRerun": false, "runs": [], "others": []})", "pr-checks-message",
       "This merge request has no pipeline."},
      {R"({"headSha": "a", "supported": true, "canRerun": false, "runs": [], "others": []})", "pr-checks-message",
       "No checks ran on this commit."},
      {R"({"headSha": "a", "supported": false, "canRerun": false, "runs": [], "others": [{"name": "build", "state": "failed"}]})",
       "pr-checks-message", "GitLab pipelines open on GitLab: pick it on the left.", "Pipelines"},
      {R"({"headSha": "a", "supported": true, "canRerun": false, "runs": [], "others": [{"name": "build", "state": "failed"}]})",
       "pr-checks-message", "Pick a check on the left to open its page.", "0 workflow runs"},
      {R"({"headSha": "a", "supported": true, "canRerun": false, "runs": [{"id": 1, "workflow": "CI", "title": "t", "event": "push",
          "state": "queued", "url": "u", "attempt": 1, "jobs": []}], "others": []})", "pr-checks-message", "This run has no jobs yet.",
       "1 workflow run"},
  };
  for (const Case& c : cases) {
    hub().reset();
    hub().add_route(std::string(R"({"path": "/api/spaces/s-web/pull-requests/39/checks", "body": )") + c.body + "}");
    open();
    settle();
    EXPECT_TRUE(has(text(c.id), c.want)) << c.want;
    if (c.header) {
      EXPECT_TRUE(has(text("pr-checks-tree-header"), c.header)) << c.header;
    }
  }
}

}  // namespace
