/*
 * Drives a workbench view inside a test window and checks the frame around its panes: crumbs,
 * restart button, linked documents, and what stands in for the grid when tabs are missing or
 * unreadable. Data comes in two ways, as faked hub answers set before the view opens or as space
 * data applied to the open view. Results are read from the drawn scene, from the events the view
 * emits, from the questions it asks and from the requests that reach the hub. Since these follow
 * from one another, the usual order is change, draw, click, settle, then check.
 */
#include "../support/scene_text.h"
#include "view.h"
#include "views/workbench/menus.h"

using namespace wbv_test;

namespace {

// The steps stay empty here; a test that depends on finished work fills them in itself. The space
// is fixed to the one the bench opens.
api::ConversationSummary conversation(const std::string& id, api::AgentActivity activity) {
  api::ConversationSummary c;
  c.id = id;
  c.space_id = "s-web";
  c.activity = activity;
  return c;
}

}  // namespace

TEST_F(ViewTest, TheCrumbTrailLeadsToTheSpaceTheTabAndThePane) {
  b.open(Workbench::Options{Bench::client(), Bench::web(), {{"s-root", "company"}}, std::string("t-web-3"), std::string("p-web-tests")});
  win().draw();
  // company > web > Review checkout flow > tests
  for (const char* id : {"crumb-0", "crumb-1", "crumb-2", "crumb-3"}) EXPECT_TRUE(shown(id)) << id;
  // Crumbs are numbered without gaps, outermost first: one ancestor, the space, the tab and the
  // pane take 0 to 3, so a crumb-4 would be a stray.
  EXPECT_FALSE(shown("crumb-4"));
  win().simulate_click("crumb-0");
  b.settle();
  // Must stop the test on failure, because calling back() on an empty list is undefined.
  ASSERT_FALSE(b.events.empty());
  auto* open = std::get_if<views::workbench::event::OpenSpace>(&b.events.back());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->id, "s-root");

  // The space crumb shows the canvas; the tab crumb is gone while it is shown.
  win().simulate_click("crumb-1");
  b.settle();
  win().draw();
  EXPECT_TRUE(b.model().canvas_shown());
  EXPECT_FALSE(shown("crumb-2"));
  EXPECT_TRUE(shown("workbench-canvas"));
  // The view switch brings the tabs back; its segments are view-tabs and view-canvas.
  win().simulate_click("view-canvas");  // already selected: nothing
  b.settle();
  EXPECT_TRUE(b.model().canvas_shown());
  win().simulate_click("view-tabs");
  b.settle();
  win().draw();
  EXPECT_FALSE(b.model().canvas_shown());
  EXPECT_TRUE(shown("pane-grid"));

  // A one-pane tab has no pane crumb.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.select_tab("t-web-1", std::nullopt, cx); });
  // The company and web crumbs still hold 0 and 1, so the tab is crumb-2 and a pane would have
  // been crumb-3.
  win().draw();
  EXPECT_TRUE(shown("crumb-2"));
  EXPECT_FALSE(shown("crumb-3"));
}

TEST_F(ViewTest, TheTrailNamesTheBranchAfterTheSpaceOrAloneForAWorktree) {
  struct Case {
    std::optional<std::string> branch;
    bool worktree;
    std::vector<std::string> labels;  // up to the tab crumb
  };
  const Case cases[] = {
      {std::nullopt, false, {"web", "shell"}},
      {std::string("main"), false, {"web", "main", "shell"}},
      {std::string("fix-login"), true, {"fix-login", "shell"}},
  };
  for (const Case& c : cases) {
    // A new bench for every case keeps the space and tabs of one case out of the next.
    Bench fresh;
    api::SpaceSummary space = Bench::web();
    // With neither a branch nor a worktree the git data stays unset, so the first case covers a
    // space that has no git data at all, not one whose branch is merely unknown.
    if (c.branch || c.worktree) {
      space.git.emplace();
      space.git->branch = c.branch;
      space.git->linked_worktree = c.worktree;
    }
    fresh.open(Workbench::Options{Bench::client(), space, {}, std::string("t-web-1")});
    fresh.w->draw();
    std::vector<std::string> got;
    // Stops at the first index that was not drawn, so the comparison also catches extra crumbs. No
    // ancestors are passed, so for the branch main the loop reads web, main and shell at 0 to 2
    // and ends at 3.
    for (std::size_t i = 0; fresh.w->bounds_of("crumb-" + std::to_string(i)); ++i)
      got.push_back(scene_text(*fresh.w, "crumb-" + std::to_string(i)));
    EXPECT_EQ(got, c.labels) << c.branch.value_or("-");
  }
}

TEST_F(ViewTest, AnEmptySpaceOffersANewAgentOrTerminal) {
  // The route has to be in place before the view opens, as opening is what loads the tabs.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":[]", 100);
  b.open_web();
  win().draw();
  EXPECT_TRUE(shown("workbench-empty"));
  EXPECT_TRUE(shown("open-tab"));
  EXPECT_FALSE(shown("tabs")) << "no tabs: only the plus button";
  // Empties the hub's record of requests, so that the list checked below holds just what the click
  // sent.
  hub().control("DELETE", "/__fixture/requests");
  win().simulate_click("empty-terminal");
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/spaces/s-web/tabs {\"kind\":\"shell\"}"});
}

TEST_F(ViewTest, ALoadErrorTakesThePlaceOfTheGrid) {
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":500,\"body\":{\"error\":\"database locked\"}", 100);
  // Asks for a particular tab although the listing fails: the error has to win over the requested
  // tab.
  b.open_web("t-web-3");
  win().draw();
  EXPECT_TRUE(shown("workbench-error"));
  EXPECT_FALSE(shown("pane-grid"));
  EXPECT_TRUE(shown("tab-bar")) << "the rest of the frame still draws";
}

// A listing the hub sent but this program cannot read says so in words, not in the JSON reader's.
TEST_F(ViewTest, AnUnreadableListingSaysSoInPlaceOfTheGrid) {
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":[" + tab_json("t-new", 1, pane_json("p-new"), "{\"kind\":\"row\",\"paneId\":\"p-new\"}") + "]",
               100);
  b.open_web("t-web-3");
  win().draw();
  // The expected words go through no_spaces because scene_text gives the drawn text without its
  // spaces.
  EXPECT_EQ(scene_text(win(), "workbench-error"), no_spaces("The server's answer could not be read."));
}

TEST_F(ViewTest, TheRestartButtonFollowsTheFocusedPanesAgentAndAsksWhileItIsBusy) {
  open_split();
  EXPECT_FALSE(shown("restart-agent")) << "a plain terminal pane";
  // The applied conversation names no pane. The view finds it through the pane that is pressed
  // next, and takes from it the Working state that makes the click ask first.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {conversation("c-checkout", api::AgentActivity::Working)}, {}, {}, cx);
    me.press_pane("t-web-3", "p-web-review", cx);
  });
  win().draw();
  ASSERT_TRUE(shown("restart-agent"));
  win().simulate_click("restart-agent");
  b.settle();
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].message, "The agent is working. Restarting stops what it is doing and drops any pending prompt.");
  // Asking alone must send nothing; the request goes out after the confirmation below.
  EXPECT_TRUE(sent().empty());
  b.confirm();
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-checkout/restart"});
}

// A terminal agent of the pane (no listed conversation): restarted at once while idle, asked
// about once the click finds it working; a restart still pending when the window closes sends
// nothing.
TEST_F(ViewTest, APanesTerminalAgentRestartsAfterTheClickAndOnlyWhileItsWindowStands) {
  open_split();
  // Replaces the space data with a single agent in the focused terminal pane. The conversation
  // list is passed empty, so the button can only be about this agent.
  auto agent_is = [&](api::AgentActivity activity) {
    b.act([activity](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
      api::ShellAgent a;
      a.space_id = "s-web";
      a.tab_id = "t-web-3";
      a.pane_id = "p-web-tests";
      a.tool = "claude";
      a.activity = activity;
      me.apply_space_data(std::nullopt, {}, {a}, {}, cx);
    });
  };
  agent_is(api::AgentActivity::Idle);
  win().draw();
  ASSERT_TRUE(shown("restart-agent"));
  win().simulate_click("restart-agent");
  EXPECT_TRUE(b.asked.empty());
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-web-3/panes/p-web-tests/restart-agent"});

  hub().control("DELETE", "/__fixture/requests");
  // The activity at the time of the click decides: the button was first shown for an idle agent,
  // and the same button now has to ask.
  agent_is(api::AgentActivity::Working);
  win().simulate_click("restart-agent");
  b.settle();
  // One question in total, since the idle click before added none. It is left unanswered, so no
  // restart may be sent.
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Restart the agent?");
  EXPECT_TRUE(sent().empty());

  // A pane whose conversation is not listed restarts its terminal agent, when it has one.
  hub().control("DELETE", "/__fixture/requests");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // The activity keeps its default value, and the restart below goes out without a confirmation.
    api::ShellAgent a;
    a.space_id = "s-web";
    a.tab_id = "t-web-2";
    a.pane_id = "p-web-agent";
    me.apply_space_data(std::nullopt, {}, {a}, {}, cx);
    me.select_tab("t-web-2", std::string("p-web-agent"), cx);
  });
  win().draw();
  ASSERT_TRUE(shown("restart-agent"));
  win().simulate_click("restart-agent");
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-web-2/panes/p-web-agent/restart-agent"});

  // The mode switch of an unlisted conversation is idle: deferred past the click, then dropped
  // with its window.
  hub().control("DELETE", "/__fixture/requests");
  // Choosing the entry and closing the window share one app update. The deferred work therefore
  // gets its turn only in the settle that follows, when the window is gone, and must then write
  // nothing.
  b.t.app().update([&](gui::App& cx) {
    for (const auto& tab : b.model().tabs())
      for (const auto& pane : tab.panes)
        if (pane.id == "p-web-agent")
          for (auto& i : views::workbench::split_menu_entries(b.model(), tab, pane, b.wb->downgrade()))
            if (i.label.str() == std::string_view("Open as chat")) i.on_activate(win().window(), cx);
    cx.close_window(b.w->id());
  });
  b.settle();
  EXPECT_TRUE(Bench::writes().empty());
}

TEST_F(ViewTest, LinkedDocumentsAreCountedAndOpenFromTheirMenu) {
  open_split();
  EXPECT_FALSE(shown("linked-docs"));
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {}, {}, {{"d-1", "Runbook"}, {"d-2", "Release notes"}}, cx);
  });
  win().draw();
  ASSERT_TRUE(shown("linked-docs"));
  EXPECT_EQ(scene_text(win(), "linked-docs"), no_spaces("2 docs"));
  // Applying data replaces the earlier list instead of adding to it: after two documents, a list
  // of one reads "1 doc", in the singular.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {}, {}, {{"d-1", "Runbook"}}, cx);
  });
  win().draw();
  EXPECT_EQ(scene_text(win(), "linked-docs"), no_spaces("1 doc"));
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {}, {}, {{"d-1", "Runbook"}, {"d-2", "Release notes"}}, cx);
  });
  win().draw();
  win().simulate_hover("linked-docs");
  // The hint appears after a delay, so the test clock is moved on rather than waiting in real
  // time.
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_TRUE(shown("tooltip"));
  win().simulate_click("linked-docs");
  win().draw();
  auto menu = kit::open_menu_of("workbench-popup", b.t.app());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->read(b.t.app()).items().size(), 2u);
  // The pointer rests on the chip: its hint would cover the menu it opened.
  win().simulate_hover("linked-docs");
  // The same hover and the same two seconds brought up the hint before, so the open menu is what
  // makes the difference here.
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_FALSE(shown("tooltip"));
  // Entries keep the order of the applied list, so index 1 is the second document, d-2.
  b.t.app().update([&](gui::App& cx) { menu->read(cx).items()[1].on_activate(win().window(), cx); });
  b.settle();
  auto* doc = std::get_if<views::workbench::event::OpenDocument>(&b.events.back());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->id, "d-2");
}

TEST_F(ViewTest, LinkedDocumentEntriesHandBackTheirOwnIds) {
  open_split();
  const auto weak = b.wb->downgrade();
  EXPECT_TRUE(Workbench::linked_document_menu_items({}, weak).empty());
  // Two documents under one title: each entry opens its own.
  auto items = Workbench::linked_document_menu_items({{"d-1", "Notes"}, {"d-2", "Notes"}}, weak);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    EXPECT_EQ(item.kind, kit::MenuItem::Kind::Action);
    EXPECT_EQ(item.icon, std::optional<gui::SharedString>("document"));
  }
  // Clears earlier events first and then collects the ids of all documents opened, so an entry
  // that opened two, or none, would show up as well as one that opened the wrong one.
  auto opened = [&](const kit::MenuItem& item) {
    b.events.clear();
    b.t.app().update([&](gui::App& cx) { item.on_activate(win().window(), cx); });
    b.settle();
    std::vector<std::string> ids;
    for (const auto& e : b.events)
      if (const auto* doc = std::get_if<views::workbench::event::OpenDocument>(&e)) ids.push_back(doc->id);
    return ids;
  };
  // Taken in reverse order, so that neither the shared title nor the position of the first entry
  // can give the right answer by luck.
  EXPECT_EQ(opened(items[1]), std::vector<std::string>{"d-2"});
  EXPECT_EQ(opened(items[0]), std::vector<std::string>{"d-1"});
  // An entry whose workbench is gone does nothing.
  EXPECT_TRUE(opened(Workbench::linked_document_menu_items({{"d-1", "Notes"}}, {}).at(0)).empty());
}

TEST_F(ViewTest, FinishedConversationsOnScreenAreMarkedSeenOnce) {
  open_split();
  auto done = conversation("c-checkout", api::AgentActivity::Idle);
  // Both conversations are idle, so activity does not tell them apart; the flags of their steps
  // do.
  done.steps = {api::ConversationStep{"read", true, false}, api::ConversationStep{"fix", true, false}};
  auto unfinished = conversation("c-other", api::AgentActivity::Idle);
  unfinished.steps = {api::ConversationStep{"read", false, true}};
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {done, unfinished}, {}, {}, cx); });
  // The refresh forces a new frame although no data changed. Marking as seen happens as frames are
  // drawn, so a second round follows: without a memory of what was already marked, it would post
  // again and the list below would hold two entries.
  win().window().refresh();
  win().draw();
  b.settle();
  win().window().refresh();
  win().draw();
  b.settle();
  const auto s = sent();
  EXPECT_EQ(s, std::vector<std::string>{"POST /api/conversations/c-checkout/seen"});
}
