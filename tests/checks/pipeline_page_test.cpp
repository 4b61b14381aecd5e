/*
 * Runs the pipeline page in a test window against a demo hub process and checks what it paints,
 * what it asks of the hub and what it emits. Routes and the mode that the first load depends on
 * are set before open(), because open() draws once and settle() then lets the load finish. Clicks,
 * clock advances and change bumps drive the page from there. Results are read from the painted
 * text, the element bounds, the page's own fields and the hub's request log. The hub and the app
 * mode outlive a test, so the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/checks/pipeline.h"
#include "views/ui/page_link.h"

namespace {

using views::PipelinePage;
using namespace std::chrono_literals;

// Started at the first call and shared by every test here. The pointer is never deleted, so no
// destructor runs during static teardown at exit.
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

// Spaces are taken out of the needle alone: "Integrate 2" is looked for as "Integrate2", so hay
// has to be painted text that carries no spaces. It is a substring match, so "2" would also be
// found in "12".
bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

// The opacity the frame painted the first glyph `c` inside an element with.
float glyph_alpha(gui::TestWindow& w, const std::string& id, char c) {
  auto s = views_test::glyph_sprite(w, id, c);
  // A missing glyph gives -1, which no painted alpha can equal. If both readings of the dimming
  // check were missing it would compare -1 with -0.5 and still fail.
  return s ? s->color.a * s->opacity : -1;
}

class PipelinePageTest : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: the subscription, the window and the page handle below
  // go while the app still exists.
  gui::TestApp t;
  std::optional<gui::Entity<PipelinePage>> page;
  std::optional<gui::TestWindow> w;
  // What the page emitted, in order. A pointer into it holds until the next request is pushed.
  std::vector<app::PageRequest> requests;
  gui::Subscription sub;

  void SetUp() override {
    ASSERT_TRUE(hub().started());
    // Tests count requests from zero and add their own routes, so neither may carry over from the
    // test before.
    hub().reset();
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    state::app_mode::set_current(api::AppMode::Dev);
  }
  void TearDown() override {
    // The mode is process-wide; the studio test must not leave it set for whoever runs next.
    state::app_mode::set_current(api::AppMode::Dev);
    page.reset();
    // Work still queued runs here, while the app and the window exist.
    t.run_until_parked();
  }
  // Opens the page and draws one frame without running queued tasks, so a test can look at the
  // state before the first load. A nullopt workspace opens the page with none chosen; a width of 0
  // keeps the default window size, any other gives a window of that width and 700 px height.
  void open(std::optional<std::string> workspace = "w-demo", float width = 0) {
    corvex::remote::Host h;
    h.id = hub().server_id();
    h.name = "Studio";
    h.urls = {hub().url()};
    h.token = hub().token();
    page = PipelinePage::make(t.app(), api::ApiClient(corvex::remote::Connection::create(h)), std::move(workspace));
    // Subscribed before the window is opened, so that requests are recorded from the first frame
    // on.
    sub = t.app().subscribe_entity<app::PageRequest>(page->id(), [this](gui::App&, const app::PageRequest& r) { requests.push_back(r); });
    auto root = kit::Root::make(t.app(), gui::AnyView(*page));
    gui::WindowOptions options;
    if (width > 0) options.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(width), gui::px(700)}};
    w.emplace(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options));
    w->draw();
  }
  // A draw can start work whose result needs another run and another draw, hence several rounds.
  // The clock is not moved here: periodic and delayed loads need advance_clock first.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  // Draws first so that the bounds belong to the current state. An element reaching past the
  // window's edge still counts, which the scrollbar test relies on for its last column.
  bool shown(const std::string& id) {
    w->draw();
    return w->bounds_of(id).has_value();
  }
  void click(const std::string& id) {
    // The click is aimed by the last frame's layout, so that frame has to be current.
    w->draw();
    w->simulate_click(id);
    settle();
  }
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const PipelinePage& me() { return page->read(t.app()); }
  // One entry for each logged request with exactly this method and path, in log order. A request
  // without a text body adds an empty string, so size() counts GETs as well.
  static std::vector<std::string> bodies(const std::string& method, const std::string& path) {
    std::vector<std::string> out;
    // Kept in a local because the loop walks an array that belongs to this value; a temporary
    // could be gone before the first step.
    const json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("method")->as_string() == method && e.find("path")->as_string() == path)
        out.push_back(e.find("body")->is_string() ? e.find("body")->as_string() : "");
    return out;
  }
};

TEST_F(PipelinePageTest, SortsTheWorkspacesIssuesIntoTheFourColumns) {
  // No settle() yet: the next two checks need the frame drawn before the answer has arrived.
  open();
  EXPECT_TRUE(has(text("pipeline-count-Ready"), "0")) << "empty columns before the first load";
  EXPECT_TRUE(has(text("pipeline-column-On main"), "Nothing merged recently."));
  settle();
  struct Col {
    const char* title;
    const char* count;
  };
  for (const Col& c : {Col{"In work", "2"}, Col{"Ready", "2"}, Col{"In batch", "2"}, Col{"On main", "1"}})
    EXPECT_TRUE(has(text(std::string("pipeline-count-") + c.title), c.count)) << c.title;
  EXPECT_TRUE(has(text("pipeline-meta-i-1"), "#42 draft checks running fix-login"));
  EXPECT_TRUE(has(text("pipeline-meta-i-6"), "#44 checks ok"));
  EXPECT_TRUE(has(text("pipeline-card-i-2"), "Waiting: an answer about the limits per key"));
  EXPECT_FALSE(shown("pipeline-card-i-9")) << "released items show nowhere";
  // The active batch heads its column; a released one is not shown.
  EXPECT_TRUE(has(text("pipeline-batch-b-web-12"), "1.12.0 Awaiting your test"));
  EXPECT_TRUE(has(text("pipeline-batch-b-web-12"), "release/1.12 #41 #44"));
  // #45 stands apart from #41 and #44, the two requests that the batch's open button opens.
  EXPECT_TRUE(has(text("pipeline-batch-b-web-12"), "#45"));
  EXPECT_TRUE(shown("pipeline-batch-open-b-web-12"));
  EXPECT_FALSE(shown("pipeline-batch-b-web-11"));
  EXPECT_FALSE(shown("pipeline-agent-i-1")) << "no agent lines before the conversations come";

  // Keyed by conversation id. c-deploy has no title, and its line below falls back to the word
  // Agent.
  PipelinePage::Conversations titles{{"c-login", {"Fix the login redirect", api::AgentActivity::Working}},
                                     {"c-deploy", {"", api::AgentActivity::Blocked}}};
  page->update(t.app(), [&](PipelinePage& p, gui::Context<PipelinePage>& c) { p.set_conversations(titles, c); });
  // Copied out as a number, since me() reads the live page and would show the later count.
  const std::uint32_t redraws = me().redraws;
  page->update(t.app(), [&](PipelinePage& p, gui::Context<PipelinePage>& c) { p.set_conversations(titles, c); });
  EXPECT_EQ(me().redraws, redraws) << "the same map again changes nothing";
  settle();
  EXPECT_TRUE(has(text("pipeline-agent-i-1"), "Fix the login redirect · working"));
  EXPECT_TRUE(has(text("pipeline-integrator-b-web-12"), "Integrator: Agent · blocked"));

  click("pipeline-issue-i-3");
  ASSERT_EQ(requests.size(), 1u);
  // Points into requests, so it is read before the next click pushes another entry and may move
  // the vector's storage.
  const auto* open = std::get_if<app::page_request::Open>(&requests[0]);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->location, state::PageLocation(state::page::Issue{"i-3"})) << "the issue page loads by id, not by the identifier";
  click("pipeline-agent-i-1");
  ASSERT_EQ(requests.size(), 2u);
  const auto* reveal = std::get_if<app::page_request::OpenConversation>(&requests[1]);
  ASSERT_TRUE(reveal);
  EXPECT_EQ(reveal->conversation, "c-login");
  // The label sits on the issue's card, so the click must not also count as a click on the issue:
  // the URL is recorded by the platform and requests stays at 2.
  click("pipeline-request-i-3");
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/demo/web/pull/39");
  EXPECT_EQ(requests.size(), 2u) << "the label opens the browser, not the issue";
}

// The card titles and column titles grow with the interface zoom like the rest of the page.
TEST_F(PipelinePageTest, TitlesGrowWithTheZoom) {
  open();
  settle();
  ASSERT_TRUE(shown("pipeline-issue-i-1"));
  // Applies a zoom and measures a card title and the batch heading. Neither setter is given the
  // page, so notify() asks for the redraw.
  auto heights = [&](std::uint32_t zoom) {
    state::zoom::set(zoom);
    theme::set_zoom_percent(zoom);
    page->update(t.app(), [](PipelinePage&, gui::Context<PipelinePage>& c) { c.notify(); });
    settle();
    return std::pair{w->bounds_of("pipeline-issue-i-1")->size.height.value, w->bounds_of("pipeline-batch-b-web-12")->size.height.value};
  };
  const auto normal = heights(100);
  const auto large = heights(150);
  // Both zoom values are process-wide and go back to 100 before the checks. The one assertion that
  // can leave the test early stands before the first change.
  state::zoom::set(100);
  theme::set_zoom_percent(100);
  // The slack leaves room for rounding: a title 20 px high at 100 % may be 28.5 to 31.5 px at 150
  // %.
  EXPECT_NEAR(large.first, normal.first * 1.5f, 1.5f);
  EXPECT_NEAR(large.second, normal.second * 1.5f, 3.f);
}

TEST_F(PipelinePageTest, AnUnchangedReloadDoesNotRedrawAndStalePicksAreDropped) {
  open();
  settle();
  // The counter stands for changes of the page's data, not for frames: settle() has drawn four
  // times by now, and the pick below leaves it at 1.
  EXPECT_EQ(me().redraws, 1u);
  click("pipeline-pick-i-3");
  EXPECT_TRUE(me().picked.contains("i-3"));
  // Just over one 30-second period, so exactly one more load falls due.
  t.advance_clock(31s);
  settle();
  EXPECT_EQ(bodies("GET", "/api/pipeline").size(), 2u) << "the 30-second period loads again";
  EXPECT_EQ(me().redraws, 1u);
  EXPECT_TRUE(me().picked.contains("i-3"));
  // DEMO-3 leaves Ready: its pick goes.
  hub().add_route(R"({"path": "/api/pipeline", "query": {"workspace": "w-demo"}, "body": {"items": [
      {"issue": {"id": "i-3", "identifier": "DEMO-3", "title": "t"}, "stage": "batch"}]}})");
  t.advance_clock(31s);
  settle();
  // The answer now puts i-3 in the batch stage. A pick is valid while its issue is Ready, so the
  // load that moves the issue also drops the pick.
  EXPECT_TRUE(me().picked.empty());
  EXPECT_EQ(me().redraws, 2u);
}

TEST_F(PipelinePageTest, IntegratesThePickedReadyIssuesInTheViewsOrder) {
  open();
  settle();
  EXPECT_TRUE(has(text("pipeline-integrate"), "Integrate"));
  // Read while nothing is picked, to compare with the same letter once two issues are.
  const float dimmed = glyph_alpha(*w, "pipeline-integrate", 'I');
  click("pipeline-integrate");
  EXPECT_FALSE(shown("prompt-submit")) << "nothing picked: no prompt";
  click("pipeline-pick-i-6");
  click("pipeline-pick-i-6");
  EXPECT_TRUE(me().picked.empty()) << "a second click takes the pick back";
  EXPECT_EQ(no_spaces(text("pipeline-integrate")), "Integrate");
  // i-6 on, i-3 on, i-6 off, i-6 on again: two picks remain, and i-6 is the one clicked last.
  click("pipeline-pick-i-6");
  click("pipeline-pick-i-3");
  click("pipeline-pick-i-6");
  click("pipeline-pick-i-6");
  EXPECT_TRUE(has(text("pipeline-integrate"), "Integrate 2"));
  // If the letter is fully opaque with picks, it has to be within 0.02 of 0.5 without them.
  EXPECT_NEAR(dimmed, glyph_alpha(*w, "pipeline-integrate", 'I') * 0.5f, 0.02f) << "with nothing picked the button is half transparent";
  click("pipeline-integrate");
  ASSERT_TRUE(shown("prompt-submit"));
  EXPECT_TRUE(has(text(), "Integrate 2 issues"));
  EXPECT_TRUE(has(text(), "An integrator agent merges their pull requests on integrate/<version>"));
  click("prompt-submit");
  auto sent = bodies("POST", "/api/pipeline/batches");
  ASSERT_EQ(sent.size(), 1u);
  // Compared as text, so the order of the keys counts too. Nobody typed the version: it is the
  // prompt's suggestion, one patch above the 1.12.0 of the demo's batch.
  EXPECT_EQ(sent[0], R"({"workspaceId":"w-demo","issues":["i-3","i-6"],"version":"1.12.1"})");
  EXPECT_TRUE(me().picked.empty());
  // The clock has not moved since the page opened, so the second load comes from the submit and
  // not from the period.
  EXPECT_EQ(bodies("GET", "/api/pipeline").size(), 2u) << "the page loads again at once";
  EXPECT_EQ(bodies("GET", "/api/updates").size(), 2u);
}

// A hub that starts the batch and says so in words rather than JSON: the batch is started, so the
// prompt closes as after any success instead of inviting a second batch.
TEST_F(PipelinePageTest, ABatchStartedWithAnAnswerInWordsClosesThePrompt) {
  open();
  settle();
  // The route covers the POST alone; the reload that follows still gets the demo's view.
  hub().add_route(R"({"method": "POST", "path": "/api/pipeline/batches", "status": 202, "text": "integration started"})");
  click("pipeline-pick-i-6");
  click("pipeline-integrate");
  ASSERT_TRUE(shown("prompt-submit"));
  click("prompt-submit");
  EXPECT_EQ(bodies("POST", "/api/pipeline/batches").size(), 1u);
  EXPECT_FALSE(has(text(), "An integrator agent merges")) << "the prompt is closed";
  EXPECT_FALSE(has(text(), "expected value"));
  EXPECT_TRUE(me().picked.empty());
  EXPECT_EQ(bodies("GET", "/api/pipeline").size(), 2u) << "the page loads again as after any batch";
}

// A window too narrow for the four columns: the row's scrollbar brings the last one into view, as
// a plain mouse wheel (up and down only) cannot.
TEST_F(PipelinePageTest, TheColumnsScrollSidewaysByTheirScrollbar) {
  open("w-demo", 700);
  settle();
  const float width = 700;
  // Reads the bounds anew at each call, because scrolling moves the column. It dereferences
  // without a check, so the assertion that the column is shown comes before its first use.
  const auto last = [&] { return *w->bounds_of("pipeline-column-On main"); };
  ASSERT_TRUE(shown("pipeline-column-On main"));
  ASSERT_GT((last().origin.x + last().size.width).value, width) << "the case needs a column past the edge";
  ASSERT_TRUE(shown("pipeline-columns-scrollbar"));
  const auto bar = *w->bounds_of("pipeline-columns-scrollbar");
  // Two pixels inside the bar's right end, at mid-height, which asks for the far end of the row.
  w->simulate_click_at({bar.origin.x + bar.size.width - gui::px(2), bar.origin.y + bar.size.height / 2});
  settle();
  EXPECT_LE((last().origin.x + last().size.width).value, width + 0.5f) << "the last column is in view";
  EXPECT_TRUE(has(text("pipeline-column-On main"), "DEMO-5"));
}

// A card as wide as its column whatever its text: a short title does not leave it narrower than
// the cards beside it.
TEST_F(PipelinePageTest, CardsFillTheirColumnsWidth) {
  open();
  settle();
  // Both cards must exist before their bounds are dereferenced below.
  ASSERT_TRUE(shown("pipeline-card-i-5"));
  ASSERT_TRUE(shown("pipeline-card-i-1"));
  const float short_card = w->bounds_of("pipeline-card-i-5")->size.width.value;
  const float long_card = w->bounds_of("pipeline-card-i-1")->size.width.value;
  const float column = w->bounds_of("pipeline-column-On main")->size.width.value;
  // The column's 1 px border and the list's 8 px padding on each side.
  EXPECT_NEAR(short_card, column - 2 - 16, 1.0f);
  // The two cards differ in the length of their text. A 300 px column would give each 300 - 2 - 16
  // = 282 px.
  EXPECT_NEAR(short_card, long_card, 1.0f) << "the columns share the row equally";
}

// A failed load shows nothing of its own and leaves the columns empty; a change of the issues
// loads again without waiting for the period.
// A pull request's address comes from the hub: only a web address is given to the browser.
TEST_F(PipelinePageTest, ARequestLabelOpensOnlyAWebAddress) {
  hub().add_route(R"({"path": "/api/pipeline", "query": {"workspace": "w-demo"}, "body": {"batches": [], "items": [
    {"issue": {"id": "i-1", "identifier": "DEMO-1", "title": "One"}, "stage": "ready",
     "pullRequest": {"number": 7, "url": "file:///tmp/forge/pull/7", "state": "open", "isDraft": false}},
    {"issue": {"id": "i-2", "identifier": "DEMO-2", "title": "Two"}, "stage": "ready",
     "pullRequest": {"number": 8, "url": "https://example.com/pull/8", "state": "open", "isDraft": false}}]}})");
  open();
  settle();
  // The label is still painted for a file address; what is refused is the opening.
  ASSERT_TRUE(shown("pipeline-request-i-1"));
  click("pipeline-request-i-1");
  EXPECT_TRUE(t.platform().opened_urls.empty());
  click("pipeline-request-i-2");
  // A count of one also shows that the first click did not open anything late.
  ASSERT_EQ(t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(t.platform().opened_urls.back(), "https://example.com/pull/8");
}

// A first load that fails says so, rather than empty columns telling that nothing is on the way;
// once a view is shown, a failed reload keeps it without a word.
TEST_F(PipelinePageTest, AFailedFirstLoadSaysSoAndAChangeOfTheIssuesLoadsAgain) {
  // Served once: the next load falls through to the demo's answer, which is how the page recovers
  // below.
  hub().add_route(R"({"path": "/api/pipeline", "status": 500, "body": {"error": "the hub is busy"}, "times": 1})");
  open("w-demo", 1200);
  settle();
  ASSERT_EQ(bodies("GET", "/api/pipeline").size(), 1u);
  EXPECT_TRUE(has(text("pipeline-failed"), "Shipping could not load: the server did not answer."));
  EXPECT_FALSE(has(text(), "No issue in progress."));
  // The hub's own error text stays out of the page; the message above is the page's wording.
  EXPECT_FALSE(has(text(), "the hub is busy"));
  changes::bump(changes::ChangeTopic::Issues);
  // A bump is followed by a load after a short delay. 300 ms covers it and is far below the
  // 30-second period, so the second request can come from the bump alone.
  t.advance_clock(300ms);
  settle();
  EXPECT_EQ(bodies("GET", "/api/pipeline").size(), 2u);
  EXPECT_TRUE(has(text("pipeline-count-Ready"), "2"));
  EXPECT_FALSE(shown("pipeline-failed"));

  hub().add_route(R"({"path": "/api/pipeline", "status": 500, "times": 1})");
  changes::bump(changes::ChangeTopic::Issues);
  t.advance_clock(300ms);
  settle();
  EXPECT_EQ(bodies("GET", "/api/pipeline").size(), 3u);
  // The counts of the last good load stay, although the third request failed.
  EXPECT_TRUE(has(text("pipeline-count-Ready"), "2"));
  EXPECT_FALSE(shown("pipeline-failed"));
}

// An answer that does not read (a checks state this program does not know) is no empty pipeline.
TEST_F(PipelinePageTest, AnUnreadableFirstAnswerIsNoEmptyPipeline) {
  // One unknown checks value makes the whole answer unreadable, unlike an unknown stage, which
  // reads as Other and hides that item alone.
  hub().add_route(R"({"path": "/api/pipeline", "body": {"items": [{"issue": {"id": "i-9", "identifier": "DEMO-9", "title": "t"},
    "stage": "ready", "pullRequest": {"number": 7, "url": "https://example.com/7", "state": "open", "checks": "skipped"}}]}})");
  open("w-demo", 1200);
  settle();
  // A copy, because the wrapped line's breaks have to be removed and has() strips nothing from the
  // text it searches.
  std::string failed = text("pipeline-failed");
  std::erase(failed, '\n');  // the line wraps
  EXPECT_TRUE(has(failed, "Shipping could not load: the server's answer could not be read."));
  EXPECT_FALSE(shown("pipeline-column-Ready"));
}

// "Open together" opens the page of every pull request of the batch, each once, in order.
TEST_F(PipelinePageTest, OpenTogetherOpensEachPullRequestOfTheBatch) {
  open();
  settle();
  std::vector<state::SavedPage> opened;
  // Takes the place of the window's opener and hands back the one before. The recorder holds a
  // reference to the local vector, so it has to be replaced before the test returns.
  auto previous = page_link::register_window(w->window().id(), [&](state::SavedPage p, gui::Window&, gui::App&) { opened.push_back(p); });
  click("pipeline-batch-open-b-web-12");
  page_link::register_window(w->window().id(), previous ? *previous : page_link::Opener());
  EXPECT_EQ(opened, (std::vector<state::SavedPage>{state::SavedPage(state::saved::PullRequest{"s-web", 41}),
                                                   state::SavedPage(state::saved::PullRequest{"s-web", 44})}));
}

// Without a batch to follow, the suggested version follows the program's own (0.1.5-beta here).
TEST_F(PipelinePageTest, WithoutABatchTheVersionFollowsTheProgramsOwn) {
  hub().add_route(R"({"path": "/api/pipeline", "query": {"workspace": "w-demo"}, "body": {"items": [
      {"issue": {"id": "i-3", "identifier": "DEMO-3", "title": "t"}, "stage": "ready"}], "batches": []}})");
  open();
  settle();
  click("pipeline-pick-i-3");
  click("pipeline-integrate");
  ASSERT_TRUE(shown("prompt-input"));
  // The patch number goes up by one and the suffix stays: 0.1.5-beta gives 0.1.6-beta.
  EXPECT_EQ(no_spaces(text("prompt-input")), "0.1.6-beta");
}

TEST_F(PipelinePageTest, WithoutABatchOrAVersionTheSuggestionIsTheFirstPatch) {
  hub().add_route(R"({"path": "/api/pipeline", "query": {"workspace": "w-demo"}, "body": {"items": [
      {"issue": {"id": "i-3", "identifier": "DEMO-3", "title": "t"}, "stage": "ready", "conversationId": "c-3"}], "batches": []}})");
  // With no batch to follow, the updates answer decides the suggestion, and here that ends in
  // next_version's fallback, 0.0.1.
  hub().add_route(R"({"path": "/api/updates", "body": {"current": "", "installed": "", "enabled": true, "updateAvailable": false,
      "restartRequired": false, "changes": []}})");
  open();
  settle();
  // c-3 is the conversationId of the item above; the match between the two gives the card its
  // agent line.
  page->update(t.app(), [](PipelinePage& p, gui::Context<PipelinePage>& c) {
    p.set_conversations({{"c-3", {"", api::AgentActivity::Idle}}}, c);
  });
  settle();
  EXPECT_TRUE(has(text("pipeline-agent-i-3"), "Agent · idle")) << "an agent without a title";
  click("pipeline-pick-i-3");
  click("pipeline-integrate");
  ASSERT_TRUE(shown("prompt-input"));
  EXPECT_EQ(no_spaces(text("prompt-input")), "0.0.1");
}

TEST_F(PipelinePageTest, WithoutAWorkspaceNothingLoads) {
  open(std::nullopt);
  settle();
  EXPECT_TRUE(has(text("pipeline"), "Pick a workspace"));
  EXPECT_TRUE(has(text("pipeline"), "Shipping belongs to one workspace: switch to it"));
  EXPECT_FALSE(shown("pipeline-integrate"));
  // The whole log is checked, so the updates request is ruled out along with the pipeline one.
  EXPECT_TRUE(hub().requests().as_array().empty());
}

TEST_F(PipelinePageTest, StudioModeHasItsWordsAndNoIntegration) {
  // Set after SetUp chose Dev and before open(), so the page is built in studio mode from its
  // first frame.
  state::app_mode::set_current(api::AppMode::Studio);
  open();
  settle();
  EXPECT_TRUE(has(text(), "Progress"));
  EXPECT_FALSE(shown("pipeline-integrate"));
  EXPECT_FALSE(shown("pipeline-pick-i-3"));
  EXPECT_FALSE(has(text("pipeline-meta-i-1"), "fix-login")) << "no branches in studio mode";
  EXPECT_FALSE(has(text("pipeline-batch-b-web-12"), "release/1.12"));
}

}  // namespace
