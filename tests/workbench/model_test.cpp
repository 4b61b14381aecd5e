/*
 * Drives a Workbench model against the demo hub and checks its tab selection, listing errors,
 * reloads, agent contexts, canvas mode and space data. A test scripts hub answers with
 * Bench::route, opens the space, changes the model inside act or update, then reads back the
 * model, the recorded requests or the logs of the pool and canvas. A route set without a trailing
 * argument answers one request, after which the demo's own listing returns, so it has to be set
 * before the call that triggers the request. Request counts run from the last time the hub's
 * record was cleared.
 */
#include <gtest/gtest.h>

#include "bench.h"
#include "records.h"
#include "state/changes.h"
#include "state/workbench/titles.h"

using namespace wb_test;
using namespace std::chrono_literals;
using changes::ChangeTopic;

namespace {

// Counts recorded GETs of exactly the s-web listing path, so reads of contexts and agent options
// do not disturb the reload counts.
std::size_t listings() {
  std::size_t n = 0;
  for (const auto& s : Bench::requests("GET")) n += s.path == "/api/spaces/s-web/tabs" ? 1 : 0;
  return n;
}

// The demo's s-web tabs as the hub lists them, less the tabs named.
std::string web_tabs_without(std::initializer_list<const char*> drop, const std::string& extra_tab = "") {
  std::string out = "[";
  bool first = true;
  auto add = [&](const std::string& t) {
    // The comma goes before an element, not after it, so dropping tabs at either end leaves valid
    // JSON. Dropping t-web-2 and t-web-3 and adding t-moved gives [t-web-1,t-moved]; with nothing
    // added at all the result is [].
    out += (first ? "" : ",") + t;
    first = false;
  };
  // Reads the hub's current answer, so it must run before a route replaces that path. Inside a
  // Bench::route call this holds, because arguments are evaluated first. The read is itself a GET
  // of the path listings() counts.
  json::Value all = *json::parse(Bench::client().get_bytes("/api/spaces/s-web/tabs").value());
  for (const json::Value& t : all.as_array()) {
    bool dropped = false;
    for (const char* d : drop) dropped = dropped || t.find("id")->as_string() == d;
    if (!dropped) add(json::to_text(t));
  }
  if (!extra_tab.empty()) add(extra_tab);
  return out + "]";
}

TEST_F(WorkbenchTest, FirstListingSelectsTheFirstTabAndPaneAndReadsTheAgentOptions) {
  b.open_web();
  const Workbench& m = b.model();
  EXPECT_TRUE(m.listed());
  ASSERT_EQ(m.tabs().size(), 3u);
  EXPECT_EQ(m.active_tab(), "t-web-1");
  EXPECT_EQ(m.focused_pane(), "p-web-shell");
  EXPECT_TRUE(m.focus_pending());
  EXPECT_TRUE(m.default_tool_offers_chat());
  EXPECT_TRUE(m.any_chat_offered());
  EXPECT_EQ(listings(), 1u);
  EXPECT_EQ(Bench::requests("GET").size(), 2u) << testing::PrintToString(Bench::requests());  // a shell has no context
  EXPECT_TRUE(b.notices().empty());
}

TEST_F(WorkbenchTest, TabsTheSpaceCameWithAreAcceptedBeforeTheHubAnswers) {
  api::TabSummary known = tab(single_tab_json("t-old", 1));
  // The false leaves the first listing unsettled, so the checks up to settle() see only the tab
  // that came with the space.
  b.open(Workbench::Options{Bench::client(), Bench::web({known})}, false);
  EXPECT_TRUE(b.model().listed());
  EXPECT_EQ(b.model().active_tab(), "t-old");
  EXPECT_EQ(b.model().focused_pane(), "t-old-p");
  b.settle();
  EXPECT_EQ(b.model().active_tab(), "t-web-1");  // the listing replaced it
}

TEST_F(WorkbenchTest, APendingConversationInNoKnownTabWaitsForTheListing) {
  api::TabSummary known = tab(single_tab_json("t-old", 1));
  // c-checkout is shown by p-web-review in t-web-3, which t-old does not hold. Accepting t-old at
  // once would select the wrong tab, so the model stays unlisted until the hub answers.
  b.open(Workbench::Options{Bench::client(), Bench::web({known}), {}, {}, {}, "c-checkout"}, false);
  EXPECT_FALSE(b.model().listed());
  b.settle();
  EXPECT_TRUE(b.model().listed());
  EXPECT_EQ(b.model().active_tab(), "t-web-3");
  EXPECT_EQ(b.model().focused_pane(), "p-web-review");
  // The wait ends once a pane showing the conversation is found; a later listing then has no
  // reason to move the selection again.
  EXPECT_EQ(b.model().pending_conversation(), std::nullopt);
}

TEST_F(WorkbenchTest, ATabTheSpaceCameWithoutWaitsForTheListing) {
  api::TabSummary known = tab(single_tab_json("t-old", 1));
  // Here a tab is asked for by id instead of a conversation. The known tabs lack it, so they are
  // held back in the same way.
  b.open(Workbench::Options{Bench::client(), Bench::web({known}), {}, "t-web-3"}, false);
  EXPECT_FALSE(b.model().listed());
  b.settle();
  EXPECT_EQ(b.model().active_tab(), "t-web-3");
  EXPECT_EQ(b.model().focused_pane(), "p-web-review");
}

TEST_F(WorkbenchTest, ATabWaitedForShowsTheKnownTabsWhenTheListingFails) {
  // The wait for t-web-3 must end even when the hub cannot answer: the failure falls back to the
  // tabs already known, and the selection goes to the first of them.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{\"error\":\"busy\"}");
  api::TabSummary known = tab(single_tab_json("t-old", 1));
  b.open(Workbench::Options{Bench::client(), Bench::web({known}), {}, "t-web-3"});
  EXPECT_TRUE(b.model().listed());
  EXPECT_EQ(b.model().active_tab(), "t-old");
  EXPECT_EQ(b.model().focused_pane(), "t-old-p");
}

TEST_F(WorkbenchTest, APendingConversationNoPaneShowsKeepsWaitingUnderTheOrdinaryRules) {
  // No demo pane shows this conversation, so the first tab is selected as usual while the id stays
  // pending for a later listing.
  b.open_web({}, {}, "c-elsewhere");
  EXPECT_EQ(b.model().active_tab(), "t-web-1");
  EXPECT_EQ(b.model().pending_conversation(), "c-elsewhere");

  // Known among the conversations but not listed yet: the selection stays as it is.
  api::ConversationSummary c;
  c.id = "c-elsewhere";
  c.space_id = "s-web";
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // Knowing the conversation is not enough to end the wait; only a listed pane that shows it
    // does.
    me.apply_space_data(std::nullopt, {c}, {}, {}, cx);
    me.select_tab("t-web-2", std::nullopt, cx);
  });
  EXPECT_EQ(b.model().active_tab(), "t-web-2");
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.set_selection("t-web-1", {}, "c-elsewhere", cx); });
  EXPECT_EQ(b.model().active_tab(), "t-web-1");  // kept while the conversation's pane is not listed
  // Focus is not filled in with the tab's first pane either, unlike at opening, since the explicit
  // selection is left alone while the wait lasts.
  EXPECT_EQ(b.model().focused_pane(), std::nullopt);

  // A later listing shows its pane: that tab is chosen and the wait ends.
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":" + web_tabs_without({}, tab_json("t-new", 4, pane_json("p-new", ",\"conversationId\":\"c-elsewhere\""),
                                                           leaf_json("p-new"))));
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_EQ(b.model().active_tab(), "t-new");
  EXPECT_EQ(b.model().focused_pane(), "p-new");
  EXPECT_EQ(b.model().pending_conversation(), std::nullopt);
}

TEST_F(WorkbenchTest, AFailedFirstListingShowsItsErrorAndALaterOneKeepsTheTabs) {
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":500,\"body\":{\"error\":\"database locked\"}");
  b.open_web();
  EXPECT_TRUE(b.model().listed());
  // With no tabs to show, the failure is kept in the model as the listing error and not raised as
  // a notice.
  ASSERT_TRUE(b.model().listing_error());
  EXPECT_NE(b.model().listing_error()->find("database locked"), std::string::npos) << *b.model().listing_error();
  EXPECT_TRUE(b.notices().empty());

  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_EQ(b.model().listing_error(), std::nullopt);
  ASSERT_EQ(b.model().tabs().size(), 3u);

  // This time there are tabs to keep, so the failed reload changes nothing: three tabs remain and
  // no error replaces them.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{\"error\":\"busy\"}");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_EQ(b.model().tabs().size(), 3u);
  EXPECT_EQ(b.model().listing_error(), std::nullopt);
  EXPECT_TRUE(b.notices().empty());
}

TEST_F(WorkbenchTest, ListingThatDropsTheActiveTabMovesTheSelectionAndReleasesGoneViews) {
  // Pool keys name an agent's terminal by conversation and a shell's by pane, which decides below
  // which views outlive their tab.
  b.pool->terminals = {"agent:c-login", "shell:p-web-shell"};
  b.open_web("t-web-2");
  EXPECT_EQ(b.model().active_tab(), "t-web-2");
  // Cleared so that a pending focus seen later can only come from a listing that moved the
  // selection.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.clear_focus_pending(); });

  // A listing that keeps both leaves the focus alone.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_FALSE(b.model().focus_pending());

  // t-web-2 is gone; its pane moved into a new tab, which keeps its view; t-web-3's panes are gone.
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":" + web_tabs_without({"t-web-2", "t-web-3"},
                                              tab_json("t-moved", 5, pane_json("p-web-agent", ",\"conversationId\":\"c-login\""),
                                                       leaf_json("p-web-agent"))));
  b.pool->log.clear();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_EQ(b.model().active_tab(), "t-web-1");
  EXPECT_EQ(b.model().focused_pane(), "p-web-shell");
  EXPECT_TRUE(b.model().focus_pending());
  // Both views of t-web-3 go. The one for c-login stays although t-web-2 is gone, because
  // p-web-agent still shows that conversation in t-moved.
  EXPECT_EQ(b.pool->log, (std::vector<std::string>{"remove chat:c-checkout", "remove shell:p-web-tests"}));
  EXPECT_EQ(b.pool->terminals.count("agent:c-login"), 1u);
}

TEST_F(WorkbenchTest, AnEmptyListingLeavesNoSelectionAndKeepsTheNaming) {
  // Set to a value other than the demo's Agent, so the checks can tell a mode that was kept from
  // one that was read from a tab. An empty listing has no tab to read it from.
  tab_rows::set_naming_mode(api::TabNaming::Both);
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":[]");
  b.open_web();
  EXPECT_TRUE(b.model().tabs().empty());
  EXPECT_EQ(b.model().active_tab(), std::nullopt);
  EXPECT_EQ(b.model().focused_pane(), std::nullopt);
  EXPECT_EQ(tab_rows::naming_mode(), api::TabNaming::Both);
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_tabs(); });
  EXPECT_EQ(tab_rows::naming_mode(), api::TabNaming::Agent);  // from the demo's first tab
}

TEST_F(WorkbenchTest, ABurstOfWakesDuringAListingCostsOneMoreListing) {
  b.open_web({}, {}, {}, false);  // the first listing is under way
  // The five wakes go through one update while the first request is unanswered. Settling between
  // them would let each start its own listing.
  b.t.app().update([&](gui::App& cx) {
    b.wb->update(cx, [](Workbench& me, gui::Context<Workbench>&) {
      for (int i = 0; i < 5; ++i) me.wake_tabs();
    });
  });
  b.settle();
  // One listing was in flight and the five wakes merge into one follow-up: two requests, not six.
  // Dropping the wakes altogether would give one and miss changes made after the first request
  // began.
  EXPECT_EQ(listings(), 2u);
}

TEST_F(WorkbenchTest, ChangeTopicsAndThePeriodReloadOnTheTestClock) {
  b.open_web();
  ASSERT_EQ(listings(), 1u);
  changes::bump(ChangeTopic::Documents);  // not a topic of the tabs
  b.t.advance_clock(250ms);
  b.settle();
  EXPECT_EQ(listings(), 1u);

  // A topic the tabs do follow, bumped in the same way as Documents above, so only the topic
  // explains the different outcome.
  changes::bump(ChangeTopic::ShellAgents);
  b.t.advance_clock(250ms);
  b.settle();
  EXPECT_EQ(listings(), 2u);

  // Just short of the 60 s period nothing reloads; the further 1.25 s brings the wait to 60.25 s
  // and causes one periodic listing.
  b.t.advance_clock(59s);
  b.settle();
  EXPECT_EQ(listings(), 2u);
  b.t.advance_clock(1250ms);
  b.settle();
  EXPECT_EQ(listings(), 3u);
}

TEST_F(WorkbenchTest, AChangeThatLandsWhileTheListingIsInFlightIsNotSwallowed) {
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"delayMs\":300,\"body\":[]");
  b.open_web({}, {}, {});  // settles: the first listing answered
  // The first route was used up by the opening, so the delay is scripted again for the listing
  // under test.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"delayMs\":300,\"body\":[]");
  // Uses update and does not settle, so the request is still unanswered when the thread starts.
  b.t.app().update([&](gui::App& cx) { b.wb->update(cx, [](Workbench& me, gui::Context<Workbench>&) { me.wake_tabs(); }); });
  // The hub's "changed" event comes while that listing runs; without a baseline taken at the
  // request's start the next wait would take the moved counter as its own and sleep 60 s.
  std::thread hub_event([] {
    // Real time, not the test clock: 100 ms falls within the 300 ms the hub holds its answer back.
    std::this_thread::sleep_for(100ms);
    changes::bump(ChangeTopic::Tabs);
  });
  b.settle();
  // Joined before the last settle, so the bump has certainly happened by the time the count is
  // read. The three listings are the opening, the wake and the change.
  hub_event.join();
  b.settle();
  EXPECT_EQ(listings(), 3u);  // no clock moved: the change itself caused the reload
}

TEST_F(WorkbenchTest, ContextsAreFetchedForTheActiveTabsConversations) {
  // This tab holds the chat of c-checkout and a shell, so a single context is read.
  b.open_web("t-web-3");
  auto& contexts = b.model().agent_contexts();
  ASSERT_EQ(contexts.count("c-checkout"), 1u);
  EXPECT_EQ(contexts.at("c-checkout").seat, "claude:work");
  const auto reads = Bench::requests("GET");
  EXPECT_EQ(reads.size(), 3u);  // the listing, the options and this context
  EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [](const Seen& s) { return s.path == "/api/conversations/c-checkout/context"; }));

  // A failed request keeps the last context; a 404 (no context) removes it.
  Bench::route("GET", "/api/conversations/c-checkout/context", "\"status\":500,\"body\":{\"error\":\"x\"}");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_context(); });
  EXPECT_EQ(b.model().agent_contexts().count("c-checkout"), 1u);
  Bench::route("GET", "/api/conversations/c-checkout/context", "\"status\":404,\"body\":{\"error\":\"none\"}");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) { me.wake_context(); });
  EXPECT_EQ(b.model().agent_contexts().count("c-checkout"), 0u);
}

TEST_F(WorkbenchTest, SelectingATabRechecksItsTerminalsAndFetchesItsContexts) {
  // Only c-login has a live terminal in the pool, so selecting its tab should recheck that one key
  // and nothing else.
  b.pool->terminals = {"agent:c-login"};
  b.open_web();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.select_tab("t-web-2", std::nullopt, cx); });
  EXPECT_EQ(b.pool->log, (std::vector<std::string>{"recheck agent:c-login"}));
  EXPECT_EQ(b.model().focused_pane(), "p-web-agent");
  EXPECT_EQ(b.model().agent_contexts().count("c-login"), 1u);
}

TEST_F(WorkbenchTest, ApplyTabReplacesByIdAndKeepsNumberOrder) {
  b.open_web();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>&) {
    // Sharing a number is allowed: t-two-b lands right after t-web-2. Applying t-web-1 again with
    // number 9 replaces the old entry and moves it to the end, so four tabs result, not five.
    me.apply_tab(tab(single_tab_json("t-two-b", 2)));
    me.apply_tab(tab(single_tab_json("t-web-1", 9)));
  });
  std::vector<std::string> ids;
  for (const auto& t : b.model().tabs()) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"t-web-2", "t-two-b", "t-web-3", "t-web-1"}));
}

TEST_F(WorkbenchTest, CanvasModeOpensOnceClosesOnSelectionAndFollowsListings) {
  b.pool->terminals = {"shell:p-web-shell"};
  b.open_web();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.set_canvas(true, cx);
    // The repeated call must do nothing, which is why the log below holds a single open. The
    // number after sync is the count of tabs handed over.
    me.set_canvas(true, cx);
  });
  EXPECT_TRUE(b.model().canvas_shown());
  EXPECT_EQ(b.canvas_log, (std::vector<std::string>{"remember open s-web", "open space.s-web web", "sync 3"}));

  // A listing while the canvas shows: synced, and the context follower is not asked.
  hub().control("DELETE", "/__fixture/requests");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.select_tab_after_merge("none", tab(single_tab_json("t-x", 7, ",\"conversationId\":\"c-login\"")), std::nullopt, cx);
  });
  EXPECT_FALSE(b.model().canvas_shown());  // selecting a tab closed it
  EXPECT_EQ(b.canvas_log.back(), "close");

  // Cleared again so that the count below covers only what happens from reopening the canvas
  // onwards.
  hub().control("DELETE", "/__fixture/requests");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.set_canvas(true, cx);
    me.wake_tabs();
  });
  EXPECT_EQ(listings(), 1u);
  for (const auto& s : Bench::requests("GET")) EXPECT_EQ(s.path.find("/context"), std::string::npos) << s;
  // Three again, although t-x was merged in earlier: the hub's listing does not contain it.
  EXPECT_EQ(b.canvas_log.back(), "sync 3");

  b.pool->log.clear();
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // The pane named does not exist in t-web-1. The event is taken at its word, closing the canvas
    // and repainting the tab's live terminal.
    me.on_canvas_event(views::workbench::canvas_event::ShowPane{"t-web-1", "p-gone"}, cx);
  });
  EXPECT_FALSE(b.model().canvas_shown());
  EXPECT_EQ(b.model().focused_pane(), "p-gone");  // until the next settling
  EXPECT_EQ(b.pool->log, (std::vector<std::string>{"repaint shell:p-web-shell"}));

  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // The model does not switch spaces itself; it passes the request on as an event for its owner
    // to handle.
    me.on_canvas_event(views::workbench::canvas_event::OpenSpace{"s-api"}, cx);
  });
  ASSERT_FALSE(b.events.empty());
  EXPECT_EQ(std::get<views::workbench::event::OpenSpace>(b.events.back()).id, "s-api");
}

TEST_F(WorkbenchTest, SpaceDataKeepsThisSpacesConversationsAndTheWritersOfItsFiles) {
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":[" + tab_json("t-f", 1, pane_json("p-f", ",\"file\":{\"name\":\"a.ts\",\"path\":\"src/a.ts\"}"), leaf_json("p-f")) +
                   "]", 10);
  b.open_web();
  api::ConversationSummary mine, other;
  mine.id = "c1";
  mine.space_id = "s-web";
  mine.seat = "claude:work";
  mine.title = "Fix";
  mine.written_paths = {"src/a.ts", "README.md"};
  // Copied so that only the id and the space differ, which leaves the space as the reason c2 is
  // filtered out.
  other = mine;
  other.id = "c2";
  other.space_id = "s-api";
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {mine, other}, {}, {}, cx); });
  ASSERT_EQ(b.model().conversations().size(), 1u);
  // The key joins id, seat, state, title and written paths. The conversation is included because
  // it wrote src/a.ts, the file open in p-f, and its whole path list goes in, README.md too. The
  // state reads idle although the test sets none.
  EXPECT_EQ(b.model().writers_key(), "c1:claude:work:idle:Fix:src/a.ts,README.md");
}

}  // namespace
