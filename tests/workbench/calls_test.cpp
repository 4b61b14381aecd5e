/*
 * Drives the workbench's calls with a real window and model against a hub whose answers are set
 * per test, then checks what was sent, what the model holds and what the user is told. The
 * table-driven part covers calls that succeed: one act, its writes, and the tabs, active tab and
 * focus that result. The single tests take what a table row cannot show: failures, menus, events
 * in order, answers that come too late, and closed tabs recorded for reopening. Routes have to be
 * set before the act that uses them, and the request log is cleared after opening where a test
 * checks the whole log.
 */
#include <gtest/gtest.h>

#include "bench.h"
#include "records.h"
#include "state/workbench/app_tabs.h"
#include "views/file_view/file_view.h"
#include "views/workbench/pane_views.h"

using namespace wb_test;
using views::workbench::DropSide;
using views::workbench::NewTabKind;

namespace {

using Act = std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)>;

// The demo's t-web-3 (review | tests, split right at 0.6) with extra panes or another layout.
std::string review_tab(const std::string& id, const std::string& panes, const std::string& layout) {
  return tab_json(id, 3, panes, layout);
}
// A comma-joined run of panes without brackets, so a case can append another with "," +
// pane_json(...) and pass the result as one tab's panes.
const std::string kReviewPanes = pane_json("p-web-review", ",\"conversationId\":\"c-checkout\",\"mode\":\"chat\"") + "," + pane_json("p-web-tests");
const std::string kReviewLayout = split_json("split-web-3", "right", 0.6, leaf_json("p-web-review"), leaf_json("p-web-tests"));

// Keeps the model's tab order, so comparing the result checks positions as well as membership.
std::vector<std::string> ids(const Workbench& m) {
  std::vector<std::string> out;
  for (const auto& t : m.tabs()) out.push_back(t.id);
  return out;
}

// One row of the table: the routes are the hub's side, act is the user's side, and the remaining
// fields are the expected outcome. The rows hold successful answers only, because the shared test
// also demands that no notice appears.
struct Case {
  const char* name;
  // The body is raw JSON text pasted behind "body": so it has to be a complete JSON value; "[]"
  // gives "body":[].
  std::vector<std::tuple<std::string, std::string, std::string>> routes;  // method, path, answer body
  Act act;
  // The fourth value of a Seen is the status the hub answered with, which is 200 throughout this
  // table.
  std::vector<Seen> sent;  // the writes, in order, with their bodies
  std::vector<std::string> tabs_after;
  std::optional<std::string> active_after;
  // Empty when the active tab came back without panes, as in OpenFileWithoutKeepLeavesThePreview.
  std::optional<std::string> focused_after;
};

// WorkbenchTest supplies the bench and the hub, the gtest interface supplies the row through
// GetParam().
class HubCalls : public WorkbenchTest, public ::testing::WithParamInterface<Case> {};

// Runs one row from a fixed start: tab t-web-3 open with p-web-tests focused. Rows that name no
// tab or pane act on that focus, and rows that expect no change expect exactly this state back.
TEST_P(HubCalls, SendOneRequestAndApplyTheAnswer) {
  const Case& c = GetParam();
  b.open_web("t-web-3", "p-web-tests");
  // Has to follow open_web: requests logged while the tab opened could otherwise satisfy the GET
  // check at the end, or show up among the writes.
  hub().control("DELETE", "/__fixture/requests");
  for (const auto& [method, path, body] : c.routes) Bench::route(method, path, "\"body\":" + body);
  // Keep the listing the call pokes from overwriting what the answer did.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{}", 5);
  // Taken just before the act, so the later comparison counts only its own events. The difference
  // must be exactly one, even for rows that send two requests, such as a dropped one-pane tab
  // (merge, then move).
  const std::size_t events = b.changed_events();
  b.act(c.act);
  EXPECT_EQ(Bench::writes(), c.sent);
  EXPECT_EQ(ids(b.model()), c.tabs_after);
  EXPECT_EQ(b.model().active_tab(), c.active_after);
  EXPECT_EQ(b.model().focused_pane(), c.focused_after);
  EXPECT_TRUE(b.notices().empty()) << testing::PrintToString(b.notices());
  EXPECT_EQ(b.changed_events(), events + 1);
  EXPECT_GE(Bench::requests("GET").size(), 1u);  // the poked reload ran
}

const std::string kT1 = single_tab_json("t-web-1", 1);
const std::string kT2 = single_tab_json("t-web-2", 2);

// Shows how answers meet the three-tab list. Detach returns t-web-3 and t-solo: the known tab is
// updated, the new one appended, and t-web-1 and t-web-2 stay. A to-tab answer without t-web-3
// removes that source tab. A position answer is the whole list, so t-web-1 vanishes when it
// returns only t-web-2 and t-web-3. An empty detach list changes nothing. The last argument turns
// each row's name into the test name, so names have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Workbench, HubCalls,
    ::testing::Values(
        Case{"DetachSelectsTheLastTabOfTheAnswer",
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/detach",
               "[" + single_tab_json("t-web-3", 3) + "," + tab_json("t-solo", 4, pane_json("p-web-tests"), leaf_json("p-web-tests")) + "]"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.detach_pane("t-web-3", "p-web-tests", w, cx); },
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/detach", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3", "t-solo"}, "t-solo", "p-web-tests"},
        Case{"DetachAnsweredWithNothingChangesNothing",
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/detach", "[]"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.detach_pane("t-web-3", "p-web-tests", w, cx); },
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/detach", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-tests"},
        Case{"MoveToATabThatTheAnswerLacksDropsTheSource",
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/to-tab",
               "[" + tab_json("t-web-2", 2, pane_json("p-web-agent") + "," + pane_json("p-web-tests"),
                              split_json("s", "right", 0.5, leaf_json("p-web-agent"), leaf_json("p-web-tests"))) + "]"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.move_pane_to_tab("t-web-3", "p-web-tests", "t-web-2", w, cx); },
             {{"POST", "/api/tabs/t-web-3/panes/p-web-tests/to-tab", R"({"tabId":"t-web-2"})", 200}},
             {"t-web-1", "t-web-2"}, "t-web-2", "p-web-tests"},
        Case{"PositionAnswerReplacesTheList",
             {{"PATCH", "/api/tabs/t-web-3/position", "[" + kT2 + "," + single_tab_json("t-web-3", 1) + "]"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.move_tab("t-web-3", 0, w, cx); },
             {{"PATCH", "/api/tabs/t-web-3/position", R"({"index":0})", 200}},
             {"t-web-2", "t-web-3"}, "t-web-3", "p-web-tests"},
        Case{"DeletePaneFocusesTheKeptPane",
             {{"DELETE", "/api/tabs/t-web-3/panes/p-web-tests",
               "{\"tab\":" + review_tab("t-web-3", pane_json("p-web-review"), leaf_json("p-web-review")) + "}"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The third argument names the pane to focus afterwards. The answer wraps the
               // remaining tab in "tab", and the focus moves from the deleted p-web-tests to
               // p-web-review.
               me.delete_pane("t-web-3", "p-web-tests", "p-web-review", true, w, cx);
             },
             {{"DELETE", "/api/tabs/t-web-3/panes/p-web-tests", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-review"},
        Case{"DeletePaneWithoutATabChangesNothing",
             {{"DELETE", "/api/tabs/t-web-3/panes/p-web-review", "{}"}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The answer has no "tab", so there is nothing to apply: the tabs and the focus
               // stay. It still counts as a success, with one Changed event and no notice.
               me.delete_pane("t-web-3", "p-web-review", "p-web-tests", false, w, cx);
             },
             {{"DELETE", "/api/tabs/t-web-3/panes/p-web-review", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-tests"},
        Case{"FileBesideTheFocusedPaneSelectsAndMarksTheNewPane",
             {{"POST", "/api/tabs/t-web-3/panes",
               review_tab("t-web-3", kReviewPanes + "," + pane_json("p-file", ",\"file\":{\"name\":\"a.ts\",\"path\":\"src/a.ts\"}"),
                          split_json("x", "right", 0.5, kReviewLayout, leaf_json("p-file")))}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.open_file_beside(std::nullopt, "src/a.ts", "c-checkout", true, w, cx); },
             {{"POST", "/api/tabs/t-web-3/panes",
               R"({"paneId":"p-web-tests","direction":"right","kind":"file","path":"src/a.ts","conversationId":"c-checkout"})", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-file"},
        Case{"OpenFileWithKeepPinsAPreviewAndSelectsTheFilesPane",
             {{"POST", "/api/spaces/s-web/files",
               tab_json("t-prev", 4, pane_json("p-other") + "," + pane_json("p-doc", ",\"file\":{\"name\":\"a.md\",\"path\":\"docs/a.md\"}"),
                        leaf_json("p-other"), ",\"preview\":true")},
              {"POST", "/api/tabs/t-prev/pin",
               tab_json("t-prev", 4, pane_json("p-other") + "," + pane_json("p-doc", ",\"file\":{\"name\":\"a.md\",\"path\":\"docs/a.md\"}"),
                        leaf_json("p-other"))}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.open_file("docs/a.md", true, w, cx); },
             {{"POST", "/api/spaces/s-web/files", R"({"path":"docs/a.md","conversationId":null})", 200},
              {"POST", "/api/tabs/t-prev/pin", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3", "t-prev"}, "t-prev", "p-doc"},
        Case{"OpenFileWithoutKeepLeavesThePreview",
             {{"POST", "/api/spaces/s-web/files", tab_json("t-prev", 4, "", leaf_json("x"), ",\"preview\":true")}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.open_file("docs/a.md", false, w, cx); },
             {{"POST", "/api/spaces/s-web/files", R"({"path":"docs/a.md","conversationId":null})", 200}},
             {"t-web-1", "t-web-2", "t-web-3", "t-prev"}, "t-prev", std::nullopt},
        Case{"SplitSelectsTheNewPane",
             {{"POST", "/api/tabs/t-web-3/panes",
               review_tab("t-web-3", kReviewPanes + "," + pane_json("p-new"), split_json("x", "down", 0.5, kReviewLayout, leaf_json("p-new")))}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // A chat is sent as kind "agent" with mode "chat", not as a kind of its own. The
               // pane to select is the one the tab did not have before: the answer adds p-new to
               // p-web-review and p-web-tests, so p-new gets the focus.
               me.split_pane("t-web-3", "p-web-tests", api::SplitDirection::Down, NewTabKind::Chat, w, cx);
             },
             {{"POST", "/api/tabs/t-web-3/panes", R"({"kind":"agent","agent":{"mode":"chat"},"paneId":"p-web-tests","direction":"down"})", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-new"},
        Case{"SplitWithNoNewPaneSelectsTheTabsFirstPane",
             {{"POST", "/api/tabs/t-web-3/panes", review_tab("t-web-3", kReviewPanes, kReviewLayout)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The answer holds only panes that were already there, so no new one can be picked
               // and the focus falls to the first in the list, p-web-review, although p-web-tests
               // had it before. A shell carries no "agent" object.
               me.split_pane("t-web-3", "p-web-tests", api::SplitDirection::Right, NewTabKind::Shell, w, cx);
             },
             {{"POST", "/api/tabs/t-web-3/panes", R"({"kind":"shell","paneId":"p-web-tests","direction":"right"})", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-review"},
        Case{"NewAgentBesideAConversation",
             {{"POST", "/api/tabs/t-web-3/panes", review_tab("t-web-3", kReviewPanes + "," + pane_json("p-agent2"), kReviewLayout)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The call names a conversation, and the pane to split is the one showing it:
               // c-checkout is in p-web-review, so that id is sent even though p-web-tests has the
               // focus. The launch object is passed on unchanged as "agent". The layout in this
               // answer does not mention p-agent2, so the new pane must be found in the pane list.
               me.add_agent_beside_conversation("c-checkout", json::Value::object({{"tool", "codex"}}), w, cx);
             },
             {{"POST", "/api/tabs/t-web-3/panes", R"({"kind":"agent","agent":{"tool":"codex"},"paneId":"p-web-review","direction":"right"})", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-agent2"},
        Case{"MergeDropsTheMergedTabAndFocusesItsPane",
             {{"POST", "/api/tabs/t-web-2/merge", review_tab("t-web-3", kReviewPanes + "," + pane_json("p-web-agent"), kReviewLayout)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.merge_tab("t-web-2", "t-web-3", w, cx); },
             {{"POST", "/api/tabs/t-web-2/merge", R"({"tabId":"t-web-3"})", 200}},
             {"t-web-1", "t-web-3"}, "t-web-3", "p-web-agent"},
        Case{"ADroppedOnePaneTabIsMergedAndItsPaneMoved",
             {{"POST", "/api/tabs/t-web-2/merge", review_tab("t-web-3", kReviewPanes + "," + pane_json("p-web-agent"), kReviewLayout)},
              {"POST", "/api/tabs/t-web-3/panes/p-web-agent/move", review_tab("t-web-3", kReviewPanes + "," + pane_json("p-web-agent"), kReviewLayout)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The merge request says only which tab to join, so the side needs a second
               // request. The order matters: the move is addressed to p-web-agent inside t-web-3,
               // where that pane belongs only once the merge is done.
               me.drop_tab_on_pane("t-web-2", "t-web-3", "p-web-review", DropSide::Right, w, cx);
             },
             {{"POST", "/api/tabs/t-web-2/merge", R"({"tabId":"t-web-3"})", 200},
              {"POST", "/api/tabs/t-web-3/panes/p-web-agent/move", R"({"targetPaneId":"p-web-review","side":"right"})", 200}},
             {"t-web-1", "t-web-3"}, "t-web-3", "p-web-agent"},
        Case{"ADroppedTabOfSeveralPanesIsOnlyMerged",
             {{"POST", "/api/tabs/t-web-3/merge", tab_json("t-web-1", 1, pane_json("p-web-shell") + "," + kReviewPanes, leaf_json("p-web-shell"))}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // t-web-3 brings two panes, so there is no single pane to place: the side is
               // ignored and no move follows. The focus goes to p-web-review, the first pane that
               // came over, and not to p-web-shell, which was in t-web-1 already.
               me.drop_tab_on_pane("t-web-3", "t-web-1", "p-web-shell", DropSide::Top, w, cx);
             },
             {{"POST", "/api/tabs/t-web-3/merge", R"({"tabId":"t-web-1"})", 200}},
             {"t-web-1", "t-web-2"}, "t-web-1", "p-web-review"},
        Case{"MovePaneSelectsTheMovedPane",
             {{"POST", "/api/tabs/t-web-3/panes/p-web-review/move", review_tab("t-web-3", kReviewPanes, kReviewLayout)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
               // The answer contains no new pane here, so the pane to focus comes from the call
               // itself: p-web-review takes the focus from p-web-tests.
               me.move_pane("t-web-3", "p-web-review", "p-web-tests", DropSide::Bottom, w, cx);
             },
             {{"POST", "/api/tabs/t-web-3/panes/p-web-review/move", R"({"targetPaneId":"p-web-tests","side":"bottom"})", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-review"},
        Case{"CreateTabWithASeat",
             {{"POST", "/api/spaces/s-web/tabs", single_tab_json("t-new", 4)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.create_tab(NewTabKind::Chat, "codex", w, cx); },
             {{"POST", "/api/spaces/s-web/tabs", R"({"kind":"agent","agent":{"seat":"codex","mode":"chat"}})", 200}},
             {"t-web-1", "t-web-2", "t-web-3", "t-new"}, "t-new", "t-new-p"},
        Case{"PinInPlace",
             {{"POST", "/api/tabs/t-web-2/pin", single_tab_json("t-web-2", 2)}},
             [](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.pin_tab("t-web-2", w, cx); },
             {{"POST", "/api/tabs/t-web-2/pin", "", 200}},
             {"t-web-1", "t-web-2", "t-web-3"}, "t-web-3", "p-web-tests"}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Follows the edit flag from the call to the view of the pane it creates. The flag is not part of
// the request, so the workbench has to hold on to it until the pane from the answer has a view.
TEST_F(WorkbenchTest, AFileOpenedForEditingStartsItsNewPaneInEditMode) {
  b.open_web("t-web-3", "p-web-tests");
  // A failing listing keeps the reload that follows a call from replacing the tab, whose new pane
  // exists only in the routed answer.
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{}", 5);
  // The false round runs second, so a flag left over from the first would show as p-read opening
  // in edit mode.
  for (const bool edit : {true, false}) {
    // Each round needs an id the tab has not held yet, because the pane is selected for being new.
    const std::string fresh = edit ? "p-edit" : "p-read";
    Bench::route("POST", "/api/tabs/t-web-3/panes",
                 "\"body\":" + review_tab("t-web-3", kReviewPanes + "," + pane_json(fresh, ",\"file\":{\"name\":\"a.ts\",\"path\":\"src/a.ts\"}"),
                                          split_json("x", "right", 0.5, kReviewLayout, leaf_json(fresh))));
    b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.open_file_beside(std::nullopt, "src/a.ts", std::nullopt, edit, w, cx); });
    EXPECT_EQ(b.model().focused_pane(), fresh);
    b.w->draw();
    // The new pane's file view took the request and opened in edit mode.
    const auto& slots = b.model().file_views();
    ASSERT_TRUE(slots);
    // Left empty when no view is found, so a missing view fails both rounds. A plain bool starting
    // at false would let the p-read round pass without a view.
    std::optional<bool> editing;
    // View keys start with the pane id and a colon. Matching the colon too keeps an id from
    // matching a longer one that begins the same way.
    for (const auto& [key, slot] : slots->views)
      if (key.rfind(fresh + ":", 0) == 0) editing = slot.view.read(b.t.app()).editing();
    EXPECT_EQ(editing, edit) << fresh;
  }
}

// A refused call leaves tabs and focus alone, but still raises Changed and still asks for the
// listing again, so the window can catch up with the hub.
TEST_F(WorkbenchTest, AFailedCallShowsOneNoticeChangesNothingAndStillReloads) {
  b.open_web("t-web-3", "p-web-tests");
  hub().control("DELETE", "/__fixture/requests");
  // The status decides the wording: a 409 shows the hub's own error text, while a 500 hides it
  // behind a general sentence, so "stack trace" never reaches the user.
  struct Fail {
    int status;
    std::string body;
    std::string notice;
  } fails[] = {
      {409, R"({"error":"The pane is busy"})", "Not saved: The pane is busy"},
      {500, R"({"error":"stack trace"})", "Not saved: the server did not answer."},
  };
  // Notices and events pile up over the rounds, so both are compared with the number of rounds so
  // far: 1 after the 409, 2 after the 500.
  std::size_t n = 0;
  for (const Fail& f : fails) {
    Bench::route("POST", "/api/tabs/t-web-3/panes", "\"status\":" + std::to_string(f.status) + ",\"body\":" + f.body);
    // The log is not cleared between rounds, so the reload is proved by growth over this count.
    const std::size_t listed = Bench::requests("GET").size();
    b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
      me.split_pane("t-web-3", "p-web-tests", api::SplitDirection::Right, NewTabKind::Shell, w, cx);
    });
    ++n;
    // Stops the test on a wrong count, since back() on an empty list is undefined.
    ASSERT_EQ(b.notices().size(), n);
    EXPECT_EQ(b.notices().back(), f.notice);
    EXPECT_EQ(ids(b.model()), (std::vector<std::string>{"t-web-1", "t-web-2", "t-web-3"}));
    EXPECT_EQ(b.model().focused_pane(), "p-web-tests");
    EXPECT_EQ(b.changed_events(), n);
    EXPECT_GT(Bench::requests("GET").size(), listed);
  }
}

// Opening a file to keep takes two requests when the hub answers with a preview: open, then pin.
// If the pin fails, the user sees one notice with the hub's reason, even though the open
// succeeded.
TEST_F(WorkbenchTest, ASecondRequestThatFailsFailsTheWholeCall) {
  b.open_web();
  // "preview":true is what makes the pin request follow; without it there would be nothing to pin.
  Bench::route("POST", "/api/spaces/s-web/files", "\"body\":" + tab_json("t-prev", 4, "", leaf_json("x"), ",\"preview\":true"));
  Bench::route("POST", "/api/tabs/t-prev/pin", "\"status\":404,\"body\":{\"error\":\"No such tab\"}");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.open_file("a.md", true, w, cx); });
  EXPECT_EQ(b.notices(), (std::vector<std::string>{"Not saved: No such tab"}));
}

// The order matters for the user: terminals given up before the hub agrees would be lost on a
// refusal, with the conversation still in its old mode.
TEST_F(WorkbenchTest, ModeSwitchReleasesTheViewsOnlyWhenTheHubAgreed) {
  // One entry for each way of showing c-login, told apart by the prefix, so the test can see that
  // both are released together.
  b.pool->terminals = {"agent:c-login", "chat:c-login"};
  b.open_web();
  Bench::route("POST", "/api/conversations/c-login/mode", "\"status\":400,\"body\":{\"error\":\"Chat is not offered\"}");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.set_conversation_mode("c-login", true, w, cx); });
  // After the 400 both entries are still there.
  EXPECT_EQ(b.pool->terminals.size(), 2u);
  EXPECT_EQ(b.notices().back(), "Not saved: Chat is not offered");

  // Success may come without a body: the call has to accept a 204 as agreement.
  Bench::route("POST", "/api/conversations/c-login/mode", "\"status\":204,\"empty\":true");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.set_conversation_mode("c-login", true, w, cx); });
  EXPECT_TRUE(b.pool->terminals.empty());
  // The flag true is sent as mode "chat". back() picks the second attempt, since the refused one
  // is in the log as well.
  EXPECT_EQ(Bench::writes().back(), (Seen{"POST", "/api/conversations/c-login/mode", R"({"mode":"chat"})", 204}));
}

// The id in the answer travels in an OpenSpace event. It has to come ahead of Changed, so a
// listener switches to the new space before it reacts to the change.
TEST_F(WorkbenchTest, PaneToSpaceOpensTheNewSpaceBeforeReportingTheChange) {
  b.open_web();
  Bench::route("POST", "/api/tabs/t-web-1/panes/p-web-shell/space", R"("body":{"id":"s-new"})");
  // Drops events from opening the window, so positions 0 and 1 below belong to the act.
  b.events.clear();
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.pane_to_space("t-web-1", "p-web-shell", w, cx); });
  ASSERT_EQ(b.events.size(), 2u);
  // std::get throws if the first event is of another type, so this line checks the order as well
  // as the id.
  EXPECT_EQ(std::get<views::workbench::event::OpenSpace>(b.events[0]).id, "s-new");
  EXPECT_TRUE(std::holds_alternative<views::workbench::event::Changed>(b.events[1]));
}

// Covers calls that name a conversation rather than a pane. Starting afresh from c-old takes two
// dependent requests: a tab is created, then the brief is sent to the id found in the answer,
// t-cont.
TEST_F(WorkbenchTest, ConversationRequestsAndTheBriefOfANewAgent) {
  b.open_web();
  hub().control("DELETE", "/__fixture/requests");
  Bench::route("POST", "/api/spaces/s-api/tabs", "\"body\":" + single_tab_json("t-cont", 4));
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"status\":503,\"body\":{}", 5);
  // The pattern serves two different ids: t-cont for the brief and c-login for the compact
  // command.
  Bench::route("POST", "/api/tabs/{id}/input", "\"status\":204,\"empty\":true", 2);
  Bench::route("POST", "/api/conversations/c-login/restart", "\"status\":204,\"empty\":true");
  api::ConversationSummary c;
  c.id = "c-old";
  // Differs from the open space s-web on purpose: the new tab has to be created in the
  // conversation's own space.
  c.space_id = "s-api";
  c.seat = "claude:work";
  c.mode = api::ConversationMode::Chat;
  c.title = "Rate limits";
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.new_with_summary(c, w, cx);
  });
  // Kept apart from the act above so that sent[0] and sent[1] are surely the new tab and its
  // brief. Only the two requests started here may arrive in either order, which is why they are
  // compared as a set.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.compact_conversation("c-login", w, cx);
    me.restart_conversation("c-login", w, cx);
  });
  auto sent = Bench::writes();
  // Guards the fixed indexes that follow.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(b.notices().empty()) << testing::PrintToString(b.notices());
  EXPECT_EQ(sent[0], (Seen{"POST", "/api/spaces/s-api/tabs", R"({"kind":"agent","agent":{"seat":"claude:work","mode":"chat"}})", 200}));
  EXPECT_EQ(sent[1].path, "/api/tabs/t-cont/input");
  // Compared as parsed JSON, so the escaping of the brief's text plays no part.
  EXPECT_EQ(*json::parse(sent[1].body), json::Value::object({{"text", views::workbench::continue_brief(c)}, {"submit", true}}));
  EXPECT_EQ(b.model().active_tab(), "t-cont");
  EXPECT_TRUE(b.notices().empty()) << testing::PrintToString(b.notices());
  // The two run at once: their order at the hub is not fixed.
  std::set<std::string> rest = {sent[2].path + " " + sent[2].body, sent[3].path + " " + sent[3].body};
  // Compacting names the conversation, not a tab that shows it.
  EXPECT_EQ(rest, (std::set<std::string>{"/api/tabs/c-login/input {\"text\":\"/compact\",\"submit\":true}",
                                         "/api/conversations/c-login/restart "}));
}

// Walks three ways to a new tab: no choice needed, a choice from the menu, and a chat. Tabs pile
// up over the steps, so each check reads the latest write.
TEST_F(WorkbenchTest, NewTabAsksForTheOptionsOnlyWhenAChoiceIsNeeded) {
  b.open_web();
  hub().control("DELETE", "/__fixture/requests");
  Bench::route("POST", "/api/spaces/s-web/tabs", "\"body\":" + single_tab_json("t-new", 4), 10);
  // With no choice to make, the request goes out at once and names no agent; the hub is left to
  // decide.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.new_tab(NewTabKind::Agent, w, cx); });
  for (const auto& s : Bench::requests("GET")) EXPECT_NE(s.path, "/api/agent-options") << "no options asked";
  EXPECT_EQ(Bench::writes().back().body, R"({"kind":"agent"})");

  b.ask = true;  // two available providers: the menu
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.new_tab(NewTabKind::Agent, w, cx); });
  // Must hold before the menu is dereferenced in the next lines.
  ASSERT_TRUE(b.model().agent_menu());
  EXPECT_EQ(b.model().agent_menu()->choices.front().tool, "claude");
  EXPECT_EQ(b.model().agent_menu()->choices.size(), 2u);
  // The picked entry is sent as the seat, and the menu closes as part of the call.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.choose_agent_entry("codex", w, cx); });
  EXPECT_EQ(Bench::writes().back().body, R"({"kind":"agent","agent":{"seat":"codex"}})");
  EXPECT_FALSE(b.model().agent_menu());

  // A chat always reads the options; the default tool offers one, so no seat is named.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.new_tab(NewTabKind::Chat, w, cx); });
  EXPECT_EQ(Bench::writes().back().body, R"({"kind":"agent","agent":{"mode":"chat"}})");
}

// Switching and cancelling share one entry point: a seat starts a switch with POST, no seat
// cancels the pending one with DELETE. Each has its own wording for a failure, in place of the
// usual "Not saved".
TEST_F(WorkbenchTest, AccountSwitchPokesTheContextAndSaysWhatFailed) {
  b.open_web("t-web-2");
  Bench::route("POST", "/api/conversations/c-login/seat", "\"status\":409,\"body\":{\"error\":\"Seat busy\"}");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    // The flag true becomes "when":"after-turn" in the request.
    me.start_account_switch("c-login", "claude:home", true, w, cx);
    // Read inside the act, before the answer can be handled: the conversation is marked as
    // switching as soon as the call is made. The mark has to be gone again after the failure, or
    // the conversation would look busy for good.
    EXPECT_EQ(me.switching_conversation(), "c-login");
  });
  EXPECT_EQ(b.model().switching_conversation(), std::nullopt);
  EXPECT_EQ(b.notices().back(), "Account not switched: Seat busy");
  Bench::route("DELETE", "/api/conversations/c-login/seat/pending", "\"status\":500,\"body\":{}");
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.start_account_switch("c-login", std::nullopt, false, w, cx); });
  EXPECT_EQ(b.notices().back(), "Could not cancel the switch: the server did not answer.");
  auto seat = Bench::writes();
  EXPECT_EQ(seat.front(), (Seen{"POST", "/api/conversations/c-login/seat", R"({"seat":"claude:home","when":"after-turn"})", 409}));
}

// The builder receives the whole result, good or bad, and decides what to show. Reading seats
// alters nothing, so there is no Changed event and no notice.
TEST_F(WorkbenchTest, TheSeatListGoesToTheMenuFailureIncluded) {
  b.open_web("t-web-2");
  Bench::route("GET", "/api/seats", R"("body":[{"tool":"claude","seat":"claude:work","email":"dev@example.com"}])");
  Bench::route("GET", "/api/seats", R"("status":500,"body":{})");  // the later route answers first
  std::vector<std::string> got;
  // Writes one entry per call, which shows both that the builder runs on failure and in which
  // order the answers came. It refers to got, so got has to outlive both acts.
  auto build = [&](Workbench&, api::Result<std::vector<api::SeatAccount>> seats, gui::Window&, gui::Context<Workbench>&) {
    got.push_back(seats.ok() ? seats->front().seat : "failed");
  };
  const std::size_t events = b.changed_events();
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.show_seat_menu(build, w, cx); });
  b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.show_seat_menu(build, w, cx); });
  EXPECT_EQ(got, (std::vector<std::string>{"failed", "claude:work"}));
  EXPECT_EQ(b.changed_events(), events);
  EXPECT_TRUE(b.notices().empty());  // the menu says what failed, in its own words
}

// The answer's handler must cope with a window that no longer exists: it raises no event, not even
// Changed.
TEST_F(WorkbenchTest, AnAnswerThatArrivesAfterTheWindowClosedIsDropped) {
  b.open_web();
  // The delay holds the answer back until the window has been closed.
  Bench::route("POST", "/api/tabs/t-web-1/pin", "\"delayMs\":100,\"body\":" + single_tab_json("t-web-1", 1));
  b.events.clear();
  // The call and the close share one update, so no answer can be handled between them.
  b.t.app().update([&](gui::App& cx) {
    b.wb->update(cx, [&](Workbench& me, gui::Context<Workbench>& c) { me.pin_tab("t-web-1", b.w->window(), c); });
    cx.close_window(b.w->id());
  });
  // Lets the late answer arrive; without this the check would pass simply because nothing had come
  // in yet.
  b.settle();
  EXPECT_TRUE(b.events.empty());
}

// Calls the request function directly, without a workbench. An answer with a "closed" object
// yields a history entry with the given label; one without it still succeeds but records nothing.
TEST_F(WorkbenchTest, CloseTabRequestHandsAReopenableTabToTheClosedEntryChannel) {
  auto [tx, rx] = gui::channel<state::ClosedEntry>();
  Bench::route("DELETE", "/api/tabs/t-a", R"("body":{"closed":{"spaceId":"s-web","tab":"t-a","token":"k1"}})");
  Bench::route("DELETE", "/api/tabs/t-b", R"("body":{"ok":true})");
  std::optional<gui::Sender<state::ClosedEntry>> sink = tx;
  ASSERT_TRUE(views::workbench::close_tab_request(Bench::client(), "t-a", "Fix login", sink).ok());
  ASSERT_TRUE(views::workbench::close_tab_request(Bench::client(), "t-b", "Other", sink).ok());
  // Both requests have finished by now, so the channel holds all it will get. The first read has
  // to be t-a, and the empty read at the end proves that t-b sent nothing.
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  const auto& entry = std::get<state::closed::Tab>(*got);
  EXPECT_EQ(entry.label, "Fix login");
  // The object is handed on whole, token included, since it is compared as text with what the hub
  // sent.
  EXPECT_EQ(json::to_text(entry.closed), R"({"spaceId":"s-web","tab":"t-a","token":"k1"})");
  EXPECT_FALSE(rx.try_recv());
}

}  // namespace

namespace {

// The caller's space is only a fallback for an answer that names none. The request itself succeeds
// in all rows, even where nothing is recorded.
TEST_F(WorkbenchTest, CloseTabRequestFillsTheSpaceTheAnswerLeavesEmpty) {
  struct Case {
    const char* answer;
    std::optional<std::string> space;
    std::optional<std::string> recorded;  // none: nothing goes to the history
  };
  // With s-web as fallback, a missing spaceId is appended behind "tab", while a null one is filled
  // where it stands. A space the answer does name, s-api, wins over the fallback. Nothing is
  // recorded if neither side gives a space, if spaceId has the wrong type (7), or if there is no
  // "closed" object.
  for (const Case& c : {
           Case{R"({"closed":{"tab":"t-a"}})", "s-web", R"({"tab":"t-a","spaceId":"s-web"})"},
           Case{R"({"closed":{"spaceId":null,"tab":"t-a"}})", "s-web", R"({"spaceId":"s-web","tab":"t-a"})"},
           Case{R"({"closed":{"spaceId":"s-api","tab":"t-a"}})", "s-web", R"({"spaceId":"s-api","tab":"t-a"})"},
           Case{R"({"closed":{"tab":"t-a"}})", std::nullopt, std::nullopt},
           Case{R"({"closed":{"spaceId":7,"tab":"t-a"}})", "s-web", std::nullopt},
           Case{R"({"ok":true})", "s-web", std::nullopt},
       }) {
    SCOPED_TRACE(c.answer);
    // A new channel for each row, so an entry left by one cannot be counted for the next.
    auto [tx, rx] = gui::channel<state::ClosedEntry>();
    Bench::route("DELETE", "/api/tabs/t-a", std::string("\"body\":") + c.answer);
    std::optional<gui::Sender<state::ClosedEntry>> sink = tx;
    ASSERT_TRUE(views::workbench::close_tab_request(Bench::client(), "t-a", "Fix login", sink, c.space).ok());
    auto got = rx.try_recv();
    // Has to stop the row on a mismatch: the dereference of c.recorded below relies on it being
    // set whenever an entry arrived.
    ASSERT_EQ(got.has_value(), c.recorded.has_value());
    if (got) {
      EXPECT_EQ(json::to_text(std::get<state::closed::Tab>(*got).closed), *c.recorded);
    }
  }
}

}  // namespace
