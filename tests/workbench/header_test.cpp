/*
 * Exercises what a pane's header, buttons, menus and resize actions offer and do. Most tests route
 * hub replies, open a tab in a drawn window and act by mouse or by running a menu entry. Results
 * show up in three places: requests in `sent()`, questions to the user in `b.asked`, and elements
 * in the drawn scene. Actions that stop a busy agent must put a question into `b.asked` before
 * anything appears in `sent()`. Hover comes before a button click, because the buttons' presence
 * depends on it.
 */
#include "../support/ui_fixture.h"
#include "kit/menu.h"
#include "kit/theme.h"
#include "views/chat/inbox_watch.h"
#include "view.h"
#include "views/workbench/menus.h"
#include "views/workbench/listeners.h"

using namespace wbv_test;

namespace {

// Turns a menu into a flat list with "-" for each separator, so that one comparison covers the
// entries, their order and their grouping.
std::vector<std::string> labels(const std::vector<kit::MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.kind == kit::MenuItem::Kind::Separator ? "-" : std::string(i.label.str()));
  return out;
}

api::ConversationSummary conversation(const std::string& id, api::AgentActivity activity) {
  api::ConversationSummary c;
  c.id = id;
  c.seat = "claude:work";
  c.space_id = "s-web";
  c.activity = activity;
  return c;
}

// One tab of two panes; `naming` and the panes' extras vary.
std::string header_listing(const std::string& naming, const std::string& a_extra, const std::string& b_extra,
                           const std::string& tab_extra = "") {
  // The extras are pasted in as raw JSON, so each one that is not empty must begin with its own
  // comma, as in `,"preview":true`.
  return "[" + tab_json("t-h", 1, pane_json("a", a_extra) + "," + pane_json("b", b_extra),
                        split_json("s", "right", 0.5, leaf_json("a"), leaf_json("b")),
                        ",\"naming\":\"" + naming + "\"" + tab_extra) + "]";
}

}  // namespace

TEST_F(ViewTest, HeaderTitlesFollowTheNamesTitlesAndNaming) {
  // `extra` goes into pane a only. The flags say which of its three header elements must exist;
  // one that is not wanted must be absent, not just empty.
  struct Case {
    std::string naming, extra;
    bool label, subtitle, number;
  };
  const Case cases[] = {
      {"agent", ",\"name\":\"build\",\"title\":\"npm run build\"", true, true, false},  // the name, the title dim beside it
      {"number", ",\"name\":\"build\",\"title\":\"npm run build\"", true, false, false},
      {"both", ",\"name\":\"build\"", true, false, true},                                // a number only before an own label
      {"both", "", false, false, false},                                                 // the hub's label alone
      {"agent", ",\"title\":\"zsh\"", true, false, false},
  };
  for (const Case& c : cases) {
    hub().reset();
    Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + header_listing(c.naming, c.extra, ""), 100);
    // A fresh bench for each case, created after the route is set, so the first listing it loads
    // is this case's and nothing is left from the case before.
    Bench b2;
    b2.open_web("t-h", "a");
    b2.w->draw();
    EXPECT_EQ(b2.w->bounds_of("pane-label-a").has_value(), c.label) << c.naming << c.extra;
    EXPECT_EQ(b2.w->bounds_of("pane-subtitle-a").has_value(), c.subtitle) << c.naming << c.extra;
    EXPECT_EQ(b2.w->bounds_of("pane-number-a").has_value(), c.number) << c.naming << c.extra;
  }
}

TEST_F(ViewTest, APreviewTabOffersNoSplits) {
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + header_listing("agent", "", "", ",\"preview\":true"), 100);
  b.open_web("t-h", "a");
  win().draw();
  // Only the split buttons go away in a preview tab; with two panes, closing one is still offered.
  EXPECT_TRUE(shown("close-pane-a"));
  EXPECT_FALSE(shown("split-right-a"));
  EXPECT_FALSE(shown("split-down-a"));
}

TEST_F(ViewTest, HeaderButtonsSplitAndCloseWithoutFocusingThePane) {
  open_split();
  // The hover brings up the pane's buttons; the click needs the button's bounds.
  win().simulate_hover("pane.p-web-review");
  win().simulate_click("split-down-p-web-review");
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "POST /api/tabs/t-web-3/panes {\"kind\":\"shell\",\"paneId\":\"p-web-review\",\"direction\":\"down\"}"});
  // Closing the blocked agent's pane asks first.
  win().draw();
  win().simulate_hover("pane.p-web-review");
  win().simulate_click("close-pane-p-web-review");
  b.settle();
  // ASSERT rather than EXPECT, because the lines below index into the list.
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Close pane Review checkout flow?");
  EXPECT_EQ(b.asked[0].message, "Its agent is blocked. Closing the pane stops the agent and archives the conversation.");
}

TEST_F(ViewTest, DoubleClickingAHeaderRenamesThePaneAndAFailureKeepsThePromptToTryAgain) {
  open_split();
  // The first attempt to save the name is answered with an error.
  Bench::route("PATCH", "/api/tabs/t-web-3/panes/p-web-tests", "\"status\":500,\"body\":{\"error\":\"disk full\"}");
  const auto header = bounds("pane-header-p-web-tests");
  win().simulate_click_at(at(header, 0.5f, 0.5f));
  win().draw();
  EXPECT_FALSE(shown("prompt-input")) << "a single click does not rename";
  // The last argument is the click count: 2 marks this press as the second of a double click.
  win().simulate_click_at(at(header, 0.5f, 0.5f), gui::MouseButton::Left, 2);
  win().draw();
  ASSERT_TRUE(shown("prompt-input"));
  // The typed text becomes the whole name, as the request below shows; nothing of the old title is
  // left in it.
  win().simulate_input("unit");
  win().simulate_click("prompt-submit");
  b.settle();
  win().draw();
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-3/panes/p-web-tests {\"name\":\"unit\"}"});
  ASSERT_TRUE(shown("prompt-input")) << "the prompt stays open with the user's text";
  ASSERT_TRUE(shown("prompt-error"));
  // `text_in` yields the text without its spaces. `rfind(..., 0) == 0` is a prefix test, so the
  // wording after the fixed part is left open.
  EXPECT_EQ(views_test::text_in(win().scene(), bounds("prompt-error")).rfind("Panenamenotsaved", 0), 0u);
  // The failure is told in the prompt only, not a second time as a notice.
  EXPECT_TRUE(b.notices().empty());

  // Sent again, the hub takes it and the prompt closes.
  hub().reset();
  Bench::route("PATCH", "/api/tabs/t-web-3/panes/p-web-tests",
               "\"body\":" + tab_json("t-web-3", 1, pane_json("p-web-tests"), leaf_json("p-web-tests")));
  // One more letter makes "units" out of the kept "unit": both the text and the caret at its end
  // survived the failure.
  win().simulate_input("s");
  win().simulate_click("prompt-submit");
  b.settle();
  win().draw();
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-3/panes/p-web-tests {\"name\":\"units\"}"});
  EXPECT_FALSE(shown("prompt-input"));
}

TEST_F(ViewTest, TheSplitMenuOffersWhatThePaneCanDo) {
  open_split();
  const auto& tabs = b.model().tabs();
  // Returns copies of the tab and the pane. For an unknown id it records a failure and returns
  // empty values, so the caller's comparison fails as well instead of crashing.
  auto find = [&](const std::string& t, const std::string& p) -> std::pair<api::TabSummary, api::PaneSummary> {
    for (const auto& tab : tabs)
      if (tab.id == t)
        for (const auto& pane : tab.panes)
          if (pane.id == p) return {tab, pane};
    ADD_FAILURE() << p;
    return {};
  };
  auto entries = [&](const std::string& t, const std::string& p) {
    auto [tab, pane] = find(t, p);
    return labels(views::workbench::split_menu_entries(b.model(), tab, pane, b.wb->downgrade()));
  };
  using V = std::vector<std::string>;
  // The demo's default tool offers chats: four split entries.
  EXPECT_EQ(entries("t-web-3", "p-web-review"),
            (V{"Split right", "Split down", "New agent on the right", "New chat on the right", "-", "Open as terminal", "Rename\u2026",
               "Copy ID", "-", "Close pane"}));
  EXPECT_EQ(entries("t-web-3", "p-web-tests"),
            (V{"Split right", "Split down", "New agent on the right", "New chat on the right", "-", "Rename\u2026", "Copy ID",
               "Make this folder a space", "-", "Close pane"}));
  // Index 5 is the first entry after the four split entries and their separator. This agent runs
  // as a terminal, so the switch is named the other way round.
  EXPECT_EQ(entries("t-web-2", "p-web-agent")[5], "Open as chat");

  // A right click on the header opens it, drawn where the user clicked; "Copy ID" copies the
  // pane's id.
  win().simulate_click("pane-header-p-web-tests", gui::MouseButton::Right);
  // The menu's id is built from the pane's id, so the lookup also proves that the menu belongs to
  // the clicked pane.
  auto menu = kit::open_menu_of("context-menu-pane.p-web-tests", b.t.app());
  ASSERT_TRUE(menu);
  win().draw();
  EXPECT_TRUE(shown("menu-item-split-menu-close"));
  // Only the close is drawn as the entry that throws something away.
  const auto& kit_theme = kit::theme(b.t.app());
  // The colour lookup is dereferenced without a check, so the menu must have been drawn before
  // this point.
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(win().scene(), bounds("menu-item-split-menu-close.label")), kit_theme.danger));
  EXPECT_FALSE(views_test::same_color(*views_test::text_color_of(win().scene(), bounds("menu-item-split-menu-rename.label")), kit_theme.danger));
  const auto& items = menu->read(b.t.app()).items();
  // Runs the entry's handler directly, without a click on the drawn item.
  for (const auto& i : items)
    if (i.label.str() == std::string_view("Copy ID")) i.on_activate(win().window(), b.t.app());
  EXPECT_EQ(b.t.platform().clipboard, "p-web-tests");
}

TEST_F(ViewTest, APreviewTabsSplitMenuAndTheMenuBeforeTheAgentOptionsArrive) {
  using V = std::vector<std::string>;
  auto entries = [&](const std::string& t, const std::string& p) {
    for (const auto& tab : b.model().tabs())
      if (tab.id == t)
        for (const auto& pane : tab.panes)
          if (pane.id == p) return labels(views::workbench::split_menu_entries(b.model(), tab, pane, b.wb->downgrade()));
    ADD_FAILURE() << p;
    return V{};
  };
  // The agent options still on their way: no chat is known to be offered, three split entries.
  Bench::route("GET", "/api/agent-options", "\"body\":{},\"delayMs\":300");
  open_split();
  // Compared with the full menu, only "New chat on the right" is missing; the plain splits and the
  // new agent do not wait for the options.
  EXPECT_EQ(entries("t-web-3", "p-web-tests"),
            (V{"Split right", "Split down", "New agent on the right", "-", "Rename\u2026", "Copy ID", "Make this folder a space", "-",
               "Close pane"}));
  // A preview tab is not split: its menu has no split entries.
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":[" + tab_json("t-p", 1, pane_json("a"), leaf_json("a"), ",\"preview\":true") + "]", 100);
  b.open_web("t-p", "a");
  // The separator after the split entries goes with them, so the menu does not begin with a "-".
  EXPECT_EQ(entries("t-p", "a"), (V{"Rename\u2026", "Copy ID", "Make this folder a space", "-", "Close pane"}));
}

TEST_F(ViewTest, SwitchingABusyAgentsModeAsksFirstAndAnIdleOneSwitchesAfterTheClick) {
  open_split();
  // Gives the model one conversation, c-checkout, as blocked. The mode switch takes the agent's
  // activity from this list.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {conversation("c-checkout", api::AgentActivity::Blocked)}, {}, {}, cx);
  });
  // Looks the entry up by label and runs the first match. A label the menu does not offer is a
  // failure, so a renamed entry cannot make the test pass by doing nothing.
  auto activate = [&](const std::string& tab_id, const std::string& pane_id, const std::string& label) {
    for (const auto& tab : b.model().tabs())
      for (const auto& pane : tab.panes)
        if (tab.id == tab_id && pane.id == pane_id)
          for (auto& i : views::workbench::split_menu_entries(b.model(), tab, pane, b.wb->downgrade()))
            if (i.label.str() == label) {
              b.t.app().update([&](gui::App& cx) { i.on_activate(win().window(), cx); });
              return;
            }
    ADD_FAILURE() << label;
  };
  activate("t-web-3", "p-web-review", "Open as terminal");
  b.settle();
  ASSERT_EQ(b.asked.size(), 1u);
  // The whole question is compared: title, message and the label of the confirming button.
  EXPECT_EQ(b.asked[0], (views::workbench::Confirmation{
                            "Restart the agent?",
                            "The agent is waiting for you. Restarting stops what it is doing and drops any pending prompt.",
                            "Restart"}));
  EXPECT_TRUE(sent().empty()) << "nothing before the answer";
  b.confirm();
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-checkout/mode {\"mode\":\"terminal\"}"});

  // c-login is not listed: idle, switched without a question.
  hub().control("DELETE", "/__fixture/requests");
  activate("t-web-2", "p-web-agent", "Open as chat");
  // Still the one question from before: the idle agent added none.
  EXPECT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-login/mode {\"mode\":\"chat\"}"});
}

TEST(RestartWarning, OnlyABusyAgentIsAskedAbout) {
  using views::workbench::restart_warning;
  // No value means that no question is needed. For a busy agent the first sentence depends on the
  // activity: "is working" here, "is waiting for you" for a blocked one.
  EXPECT_FALSE(restart_warning(api::AgentActivity::Idle));
  EXPECT_EQ(restart_warning(api::AgentActivity::Working)->message,
            "The agent is working. Restarting stops what it is doing and drops any pending prompt.");
}

TEST_F(ViewTest, ThePaneItselfClosesOnAMiddlePressAndOpensItsMenuOnARightClick) {
  open_split();
  Bench::route("DELETE", "/api/tabs/t-web-3/panes/p-web-tests", "\"status\":204,\"empty\":true");
  // Below the header, in the pane's body.
  const auto body = at(bounds("pane.p-web-tests"), 0.5f, 0.7f);
  win().simulate_mouse_down(body, gui::MouseButton::Middle);
  // Read before the button comes up, so a close that waited for the release would leave this list
  // empty.
  const auto s = sent();
  ASSERT_EQ(s.size(), 1u) << "the pane closes on the press";
  EXPECT_EQ(s[0].rfind("DELETE /api/tabs/t-web-3/panes/p-web-tests", 0), 0u) << s[0];
  win().simulate_mouse_up(body, gui::MouseButton::Middle);
  win().draw();
  // The other pane is used, as the first one has just been closed. A right click on the body opens
  // the same menu as one on the header.
  win().simulate_click_at(at(bounds("pane.p-web-review"), 0.5f, 0.7f), gui::MouseButton::Right);
  EXPECT_TRUE(kit::open_menu_of("context-menu-pane.p-web-review", b.t.app()));
}

TEST_F(ViewTest, TheCloseButtonOfAnUnfocusedPaneActsOnThePress) {
  open_split();
  // The test means something only if the pressed button belongs to a pane without the focus.
  ASSERT_EQ(b.model().focused_pane(), std::optional<std::string>("p-web-tests"));
  win().simulate_hover("pane.p-web-review");
  // The button needs a drawn frame before its centre can be looked up.
  win().draw();
  // The press alone acts: the release may land elsewhere once the layout moves.
  win().simulate_mouse_down(win().center_of("close-pane-p-web-review"), gui::MouseButton::Left);
  b.settle();
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Close pane Review checkout flow?");
  EXPECT_EQ(b.model().focused_pane(), std::optional<std::string>("p-web-tests")) << "the press never reached the pane";
}

// Focusing a pane can move the panes under the pointer (the agent's details panel comes or goes):
// the second press of a double click on a header then lands on another pane's button. It is the
// double click's, not a split or a close of a pane the user never aimed at.
TEST_F(ViewTest, TheSecondPressOfADoubleClickActsOnNoHeaderButton) {
  open_split();
  win().simulate_hover("pane.p-web-review");
  // Both buttons get a press with click count 2 and no first press, as when the layout shifted
  // between the two clicks. A split would show in `sent()`, while closing this blocked agent's
  // pane would show in `b.asked`, so both are checked.
  for (const char* button : {"split-right-p-web-review", "close-pane-p-web-review"}) {
    const auto at_button = win().center_of(button);
    win().simulate_mouse_down(at_button, gui::MouseButton::Left, 2);
    win().simulate_mouse_up(at_button, gui::MouseButton::Left, 2);
  }
  b.settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(b.asked.empty());
  EXPECT_FALSE(shown("prompt-input")) << "nor a rename of the pane under it";
}

TEST_F(ViewTest, TheResizeActionsMoveTheFocusedPanesDivider) {
  open_split();
  win().simulate_click("pane-view-p-web-tests");  // the page takes the keys
  win().dispatch_action(views::workbench::ResizePaneLeft{});
  const auto r = sent();
  ASSERT_EQ(r.size(), 1u);
  // Only the start of the request is compared; the step by which the ratio changes is left open.
  EXPECT_EQ(r[0].rfind("PATCH /api/tabs/t-web-3/layout", 0), 0u) << r[0];
}

TEST_F(ViewTest, AOnePanePreviewTabShowsItsWaitingBadgeWithoutButtons) {
  Bench::route("GET", "/api/spaces/s-web/tabs",
               "\"body\":[" + tab_json("t-p", 1, pane_json("a"), leaf_json("a"), ",\"preview\":true") + "]", 100);
  b.open_web("t-p", "a");
  // One held prompt for pane "a" is what makes the badge appear.
  set_inbox({held_prompts("pane", "a")});
  // The badge must not depend on the hover, and the hover must not bring up buttons. The pointer
  // rests at (5, 5), above the grid, for the case without hover.
  for (bool hovered : {false, true}) {
    SCOPED_TRACE(hovered);
    if (hovered) win().simulate_hover("pane-body-a");
    else win().simulate_mouse_move({gui::px(5), gui::px(5)});
    win().draw();
    EXPECT_TRUE(shown("inbox-badge-a"));
    EXPECT_FALSE(shown("close-pane-a"));
    EXPECT_FALSE(shown("split-right-a"));
  }
}
