// The sidebar's hub writes: what each sends, the shared result handling after success and
// failure, the questions asked first, the closed tabs and terminals remembered, and a window that
// closed meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "state/changes.h"
#include "state/documents/file_drafts.h"
#include "state_support.h"
#include "views/sidebar/requests.h"

using namespace sidebar;
using namespace sidebar_test;
using namespace std::chrono_literals;
using changes::ChangeTopic;

namespace {

// Each test sets up the hub's answers with route, calls write functions inside a sidebar update,
// lets the work finish with run_until_parked, and then checks what was left behind. The traces are
// the hub's request log, the notices, the change counters, the emitted events, the questions and
// the queue of closed entries. Closes and restarts that would lose work, and group or space
// removals, record a question and send nothing until confirm is called. The log, events and
// questions pile up within a test, so expected counts are running totals unless the test clears
// them first.
class Requests : public SidebarTest {
 protected:
  // Counts over all events kept so far, so a test that wants the number for one write clears
  // `events` before it.
  std::size_t data_changed() const {
    return std::count_if(events.begin(), events.end(), [](const SidebarEvent& e) { return std::holds_alternative<DataChanged>(e); });
  }
  // Drains the queue: a second call gives only what was remembered since the first, which lets the
  // loops below check one case at a time.
  std::vector<state::ClosedEntry> closed_entries() {
    std::vector<state::ClosedEntry> out;
    while (auto e = closed->try_recv()) out.push_back(std::move(*e));
    return out;
  }
  // A nullopt activity stands for a pane with no agent state, which raises no question on closing.
  // The fixed label is what the "Close pane Claude?" title below is built from.
  static api::PaneSummary pane(std::string id, std::optional<api::AgentActivity> activity) {
    api::PaneSummary p;
    p.id = std::move(id);
    p.label = "Claude";
    p.activity = activity;
    return p;
  }
};

TEST_F(Requests, EveryWriteReloadsAfterSuccessAndFailureAlike) {
  struct Case {
    const char* name;
    const char* route;  // nullptr: the hub accepts
    // The complete list expected, so an empty one demands that no notice at all appears.
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"accepted", nullptr, {}},
      {"server fault", R"({"method": "DELETE", "path": "/api/spaces/{id}/draft", "times": 1, "status": 500, "body": {"error": "boom"}})",
       {"Not saved: the server did not answer."}},
      {"refused with a word", R"({"method": "DELETE", "path": "/api/spaces/{id}/draft", "times": 1, "status": 404, "body": {"error": "No such draft"}})",
       {"Not saved: No such draft"}},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    route(c.route ? c.route : R"({"method": "DELETE", "path": "/api/spaces/{id}/draft", "times": 1, "status": 204})");
    // Start-up has already made requests and events. Dropping them here makes the single list load
    // and the single DataChanged below attributable to this write.
    clear_log();
    events.clear();
    // Read afresh for each case, because the counter keeps growing from one case to the next.
    std::uint64_t before = changes::counter(ChangeTopic::Workspaces);
    // The id holds a space and a slash on purpose: it must arrive as s%20draft%2F1, since a bare
    // slash would split it into two path segments and address another route.
    with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { discard_space_draft(s, "s draft/1", w, cx); });
    t.run_until_parked();
    EXPECT_EQ(count("DELETE", "/api/spaces/s%20draft%2F1/draft"), 1u);
    EXPECT_EQ(notices(), c.notices);
    // Exactly one step, also for the 500 and the 404: after a failure the sidebar reloads just as
    // it does after a success.
    EXPECT_EQ(changes::counter(ChangeTopic::Workspaces), before + 1);
    EXPECT_EQ(data_changed(), 1u);
    EXPECT_EQ(count("GET", "/api/conversations"), 1u);  // the list load woke at once
    // Without this wait the notice of the server fault would still be listed when the refused case
    // compares its exact list.
    t.advance_clock(5s);                                 // notices time out
  }
}

TEST_F(Requests, ReleasedSidebarDropsTheAnswerSilently) {
  start();
  // The delay keeps the answer outstanding while the sidebar is released. The 500 matters too:
  // with a living sidebar it would produce a notice, so an empty list shows that the handling was
  // skipped.
  route(R"({"method": "DELETE", "path": "/api/conversations/{id}", "times": 1, "delayMs": 200, "status": 500, "body": {"error": "x"}})");
  std::uint64_t before = changes::counter(ChangeTopic::Workspaces);
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { archive_conversation(s, "c-old", w, cx); });
  // Released after the write was started and before its answer is handled; the request itself
  // still has to reach the hub.
  sidebar.reset();
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/conversations/c-old"), 1u);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(changes::counter(ChangeTopic::Workspaces), before);
}

TEST_F(Requests, ClosedWindowDropsTheAnswerSilently) {
  start();
  route(R"({"method": "POST", "path": "/api/conversations/{id}/restart", "times": 1, "delayMs": 200, "status": 500, "body": {"error": "x"}})");
  std::uint64_t before = changes::counter(ChangeTopic::Workspaces);
  // The activity stays unset, so the restart is sent without a question and is already on its way
  // when the window closes.
  api::ConversationSummary idle;
  idle.id = "c-idle";
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { restart_agent(s, idle, w, cx); });
  // Here only the window goes, while the test keeps its sidebar handle. The answer must still be
  // dropped, with no counter step and no event.
  t.app().close_window(window->id());
  t.run_until_parked();
  EXPECT_EQ(count("POST", "/api/conversations/c-idle/restart"), 1u);  // the hub still got it
  EXPECT_EQ(changes::counter(ChangeTopic::Workspaces), before);
  EXPECT_EQ(data_changed(), 0u);
  window.reset();
}

TEST_F(Requests, BusyAgentsAreAskedAboutFirst) {
  start();
  api::TabSummary tab;
  tab.id = "t1";
  tab.label = "Checkout";
  // One idle and one blocked pane: the idle one must not soften the question, which has to name
  // the blocked agent.
  tab.panes = {pane("p1", api::AgentActivity::Idle), pane("p2", api::AgentActivity::Blocked)};
  api::ConversationSummary blocked;
  blocked.id = "c1";
  blocked.activity = api::AgentActivity::Blocked;
  route(R"({"method": "DELETE", "path": "/api/tabs/{id}", "body": {}})");
  route(R"({"method": "POST", "path": "/api/conversations/{id}/restart", "status": 204})");
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    close_tab(s, tab, w, cx);
    restart_agent(s, blocked, w, cx);
  });
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/tabs/t1"), 0u);  // nothing until the user confirms
  ASSERT_EQ(questions.size(), 2u);
  // The word comes from the panes: the only busy one waits for the user.
  EXPECT_EQ(questions[0], (Confirmation{"Close tab Checkout?",
                                        "An agent in it is blocked. Closing the tab stops its agents and archives their conversations.",
                                        "Close tab"}));
  EXPECT_EQ(questions[1], (Confirmation{"Restart the agent?",
                                        "The agent is waiting for you. Restarting stops what it is doing and drops any pending prompt.",
                                        "Restart"}));
  // confirm takes the question asked last, here the restart. The tab's question stays unanswered,
  // so its DELETE count remains 0 below.
  confirm(window->window(), t.app());
  t.run_until_parked();
  EXPECT_EQ(count("POST", "/api/conversations/c1/restart"), 1u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t1"), 0u);

  // Idle: no question, sent at once.
  tab.panes = {pane("p1", api::AgentActivity::Idle), pane("p3", std::nullopt)};
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    close_tab(s, tab, w, cx);
    close_pane(s, "t1", tab.panes[0], w, cx);
  });
  t.run_until_parked();
  // Still the two questions from before: confirming does not shorten the list, and neither of
  // these closes added to it.
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t1"), 1u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t1/panes/p1"), 1u);
  // Checks the wording directly, without opening a dialog. A working agent gives "is working"
  // where the blocked one above gave "is blocked".
  EXPECT_EQ(close_pane_confirmation(pane("p", api::AgentActivity::Working))->message,
            "Its agent is working. Closing the pane stops the agent and archives the conversation.");
}

// A file edited in a pane and not saved goes with the close: the user is asked first, before the
// question about a busy agent, and nothing is sent until they confirm.
TEST_F(Requests, UnsavedFileEditsAreAskedAboutBeforeAClose) {
  start();
  api::TabSummary tab;
  tab.id = "t1";
  tab.label = "Checkout";
  // p2 has a working agent, so closing the tab has two reasons to ask. Only the one about the
  // unsaved file may show at first.
  tab.panes = {pane("p1", std::nullopt), pane("p2", api::AgentActivity::Working)};
  route(R"({"method": "DELETE", "path": "/api/tabs/{id}", "body": {}})");
  route(R"({"method": "DELETE", "path": "/api/tabs/{id}/panes/{pane}", "body": {}})");
  // Writes the flag for pane p1 straight into the global drafts. Indexing creates the entry if it
  // is absent, which the last step needs after the draft has been dropped.
  auto edited = [&](bool modified) {
    t.app().update_global<file_drafts::FileDrafts>([&](file_drafts::FileDrafts& g, gui::App&) { g.drafts["p1"].modified = modified; });
  };
  edited(true);
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    close_tab(s, tab, w, cx);
    close_pane(s, "t1", tab.panes[0], w, cx);
  });
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/tabs/t1"), 0u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t1/panes/p1"), 0u);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], (Confirmation{"Close tab Checkout?",
                                        "A file in it has changes that are not saved. Closing the tab discards them.",
                                        "Discard changes"}));
  EXPECT_EQ(questions[1], (Confirmation{"Close pane Claude?",
                                        "A file in it has changes that are not saved. Closing the pane discards them.",
                                        "Discard changes"}));
  // Looks for the entry itself, not its modified flag, and counts a missing global as no draft.
  auto drafted = [&] {
    return t.app().has_global<file_drafts::FileDrafts>() && t.app().global<file_drafts::FileDrafts>().drafts.count("p1") > 0;
  };
  // A refused close keeps the edits; one the hub carried out drops them.
  route(R"({"method": "DELETE", "path": "/api/tabs/{id}/panes/{pane}", "times": 1, "status": 500, "body": {"error": "x"}})");
  // Answers the pane's question, the last one asked. The route just added fails once, so this
  // first close is refused and p1's draft has to survive.
  confirm(window->window(), t.app());
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/tabs/t1/panes/p1"), 1u);
  EXPECT_TRUE(drafted());
  // Sends the pane's delete again, not the tab's: the count goes from 1 to 2. The failing route is
  // used up, so the hub accepts and the draft goes.
  confirm(window->window(), t.app());
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/tabs/t1/panes/p1"), 2u);
  EXPECT_FALSE(drafted());

  // Saved (or never changed): the pane closes at once.
  edited(false);
  // The draft entry exists again but is not modified, so the flag and not the entry decides
  // whether to ask. The third DELETE goes out with no new question.
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { close_pane(s, "t1", tab.panes[0], w, cx); });
  t.run_until_parked();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(count("DELETE", "/api/tabs/t1/panes/p1"), 3u);
}

TEST_F(Requests, ClosedTabsAndTerminalsAreRememberedOnlyWhenTheHubSaysSo) {
  start();
  api::TabSummary tab;
  tab.id = "t1";
  tab.label = "Checkout";
  struct Case {
    const char* name;
    const char* answer;
    bool remembered;
  };
  // A tab is remembered only if the answer has a "closed" object whose spaceId is a string. The
  // other successful answers still close the tab but leave nothing to reopen it with.
  const Case cases[] = {
      {"handle with its space", R"("status": 200, "body": {"closed": {"spaceId": "s-web", "tab": 3}})", true},
      {"space id not a text", R"("status": 200, "body": {"closed": {"spaceId": 7}})", false},
      {"no handle", R"("status": 200, "body": {"ok": true})", false},
      {"nothing", R"("status": 204)", false},
      {"an answer that cannot be read", R"("status": 200, "text": "closed, see you")", false},
      {"refused", R"("status": 404, "body": {"error": "No such tab"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each answer is a fragment of JSON fields, spliced into the route object here. It applies
    // once, so no case can receive the answer of another.
    route(std::string(R"({"method": "DELETE", "path": "/api/tabs/{id}", "times": 1, )") + c.answer + "}");
    // The tab has no panes, hence no busy agent and no unsaved file, and the request goes out
    // without a question.
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { close_tab(s, tab, w, cx); });
    t.run_until_parked();
    // Only a refusal is a failure: a tab the hub closed is closed, whatever its answer says.
    EXPECT_EQ(notices().empty(), std::string(c.name) != "refused") << (notices().empty() ? "" : notices()[0]);
    t.advance_clock(5s);  // notices time out
    auto got = closed_entries();
    // Has to be an ASSERT, since got[0] is read next.
    ASSERT_EQ(got.size(), c.remembered ? 1u : 0u);
    if (c.remembered) {
      const auto& entry = std::get<state::closed::Tab>(got[0]);
      EXPECT_EQ(entry.label, "Checkout");
      // The hub's handle is kept whole, including the tab number, and not reduced to the space id.
      EXPECT_EQ(json::to_text(entry.closed), R"({"spaceId":"s-web","tab":3})");
    }
  }

  api::FreeTerminal terminal;
  terminal.id = "term-1";
  terminal.title = "zsh";
  terminal.folder = "/home/demo";
  // Unlike a tab, a terminal needs no handle from the hub: a bare 204 is enough, because the entry
  // is made of the title and folder already known.
  for (bool accepted : {false, true}) {
    route(accepted ? R"({"method": "DELETE", "path": "/api/terminals/{id}", "times": 1, "status": 204, "delayMs": 300})"
                   : R"({"method": "DELETE", "path": "/api/terminals/{id}", "times": 1, "status": 500, "body": {"error": "x"}})");
    const std::uint64_t before = changes::counter(changes::ChangeTopic::Terminals);
    with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { close_terminal(s, terminal, w, cx); });
    // The terminal list reloads once the hub has answered, not while the delete is under way.
    if (accepted) {
      // A real wait of 100 ms, well within the route's 300 ms delay. A counter that had already
      // moved by then would mean the reload was triggered on sending.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(changes::counter(changes::ChangeTopic::Terminals), before);
    }
    t.run_until_parked();
    // Holds for the refused delete as well, so the terminal list reloads after either answer.
    EXPECT_GT(changes::counter(changes::ChangeTopic::Terminals), before);
    auto got = closed_entries();
    ASSERT_EQ(got.size(), accepted ? 1u : 0u);
    if (accepted) {
      EXPECT_EQ(std::get<state::closed::Terminal>(got[0]), (state::closed::Terminal{"zsh", "/home/demo"}));
    }
  }
  // With a tool set, the name becomes the folder's last part and the tool: /home/demo and "npm run
  // dev" give "demo · npm run dev", and the title "zsh" is not used. The loop above had no tool
  // and was not asked.
  terminal.tool = "npm run dev";
  EXPECT_EQ(close_terminal_confirmation(terminal),
            (Confirmation{"Close terminal demo · npm run dev?", "npm run dev is running in it. Closing the terminal stops it.",
                          "Close terminal"}));
}

TEST_F(Requests, MenuWritesSendTheirRequest) {
  start();
  // The two wildcard routes differ in depth: the first takes paths like /api/groups/g1, the second
  // those like /api/spaces/s1/group.
  route(R"({"method": "*", "path": "/api/{a}/{b}", "status": 204})");
  route(R"({"method": "*", "path": "/api/{a}/{b}/{c}", "status": 204})");
  route(R"({"method": "POST", "path": "/api/tabs/{id}/pin", "body": {"id": "t1", "spaceId": "s-web", "number": 1, "label": "1",
            "panes": [], "layout": {"kind": "pane", "paneId": "p1"}}})");
  clear_log();
  // All seven writes start in one update, so their answers are outstanding together and must not
  // be merged or lost.
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    move_group_to_workspace(s, "g1", "w-two", w, cx);
    move_space_to_workspace(s, "s1", "w-two", w, cx);
    // The owner kind selects the path: Group goes to groups, Host to hosts, and Worktree to
    // spaces, as a worktree is addressed by its space id.
    remove_icon(s, IconOwner::Group, "g1", w, cx);
    remove_icon(s, IconOwner::Worktree, "s2", w, cx);
    remove_icon(s, IconOwner::Host, "h1", w, cx);
    archive_conversation(s, "c1", w, cx);
    pin_tab(s, "t1", w, cx);
  });
  t.run_until_parked();
  // Unless exactly one request matched, returns a text such as "(0 requests)", so a failed
  // comparison shows how many there were.
  auto body = [&](const char* method, const char* path) {
    auto got = seen(method, path);
    return got.size() == 1 ? got[0].body : std::string("(") + std::to_string(got.size()) + " requests)";
  };
  EXPECT_EQ(body("PATCH", "/api/groups/g1"), R"({"workspaceId":"w-two"})");
  EXPECT_EQ(body("POST", "/api/spaces/s1/group"), R"({"workspaceId":"w-two"})");
  EXPECT_EQ(count("DELETE", "/api/groups/g1/icon"), 1u);
  EXPECT_EQ(count("DELETE", "/api/spaces/s2/icon"), 1u);
  EXPECT_EQ(count("DELETE", "/api/hosts/h1/icon"), 1u);
  EXPECT_EQ(count("DELETE", "/api/conversations/c1"), 1u);
  EXPECT_EQ(count("POST", "/api/tabs/t1/pin"), 1u);
  // The streamed notice is evaluated only when the check fails, so indexing the empty list does no
  // harm on success.
  EXPECT_TRUE(notices().empty()) << notices()[0];
  // Two moves, three icon removals, one archive and one pin make 7.
  EXPECT_EQ(data_changed(), 7u);  // two at once are two reloads' worth, each handled on its own

  // Deleting a group or removing a space asks first.
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    delete_group(s, "g1", "Product", w, cx);
    remove_space(s, "s1", "web", w, cx);
  });
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], (Confirmation{"Delete the group Product?", "Its spaces stay, ungrouped.", "Delete group"}));
  EXPECT_EQ(questions[1], (Confirmation{"Remove web from the sidebar?", "Files on disk are not touched.", "Remove"}));
  // Again the last question is answered: the space is removed, while the group's delete stays
  // unsent.
  confirm(window->window(), t.app());
  t.run_until_parked();
  EXPECT_EQ(count("DELETE", "/api/spaces/s1"), 1u);
  EXPECT_EQ(count("DELETE", "/api/groups/g1"), 0u);
}

}  // namespace
