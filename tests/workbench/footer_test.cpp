/*
 * Checks the usage footer of an agent's pane, from the numbers to the clicks. The plain tests feed
 * JSON contexts to the functions that choose chips, widths, rows and warnings, and compare their
 * results. The view tests set the hub's answers first, open a tab, draw, and then read the drawn
 * scene or the requests the hub has recorded. Settling and drawing come between a click and its
 * check, because answers arrive later and bounds belong to the last draw. Zoom and the menu query
 * outlive a single view, so tests that change them put them back.
 */
#include <thread>
#include <cmath>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "kit/menu.h"
#include "state/workbench/agent_usage.h"
#include "state/lookups.h"
#include "view.h"
#include "theme/palette.h"
#include "views/workbench/context_hint.h"
#include "views/workbench/footer.h"
#include "views/ui/tooltips.h"

using namespace wbv_test;
using agent_usage::Chip;
using agent_usage::ChipKind;

namespace {

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. JSON that
// does not parse fails the test, but the caller goes on with an empty context.
api::AgentContext context_of(const std::string& json) {
  auto c = api::AgentContext::from_json(json);
  EXPECT_TRUE(c) << (c ? "" : c.error().message);
  return c ? *c : api::AgentContext{};
}

std::vector<std::string> texts(const std::vector<Chip>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.text);
  return out;
}

TEST(UsageChips, WhatTheFooterShows) {
  using V = std::vector<std::string>;
  struct Case {
    std::string json;
    V chips;
  };
  // The first case covers rounding and clamping: 74.6 reads 75%, -3 reads 0% and 100.4 reads 100%.
  // The second works out the share from tokens, 50000 / 200000 = 25%, and shows a cost of 0.004 as
  // less than a cent. In the third an empty model name gives way to the id, a cost of exactly 0
  // still reads $0.00, and the seat stands in for an account without an e-mail.
  const Case cases[] = {
      {R"({"conversationId":"c","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com"},"model":{"name":"Opus"},"effort":"high",
           "costUsd":1.5,"context":{"usedPercent":74.6},"limits":{"fiveHour":{"usedPercent":-3},"weekly":{"usedPercent":100.4}}})",
       V{"Opus (high)", "75%", "0%", "100%", "$1.50", "dev@example.com"}},
      {R"({"conversationId":"c","tool":"claude","seat":"","effort":"high","context":{"usedTokens":50000,"windowSize":200000},"costUsd":0.004,"limits":{}})",
       V{"25%", "high", "<$0.01"}},  // no model: the effort stands alone; no seat: no account
      {R"({"conversationId":"c","tool":"claude","seat":"claude:x","model":{"id":"sonnet","name":""},"costUsd":0,"limits":{}})",
       V{"sonnet", "$0.00", "claude:x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(agent_usage::compact_chips(context_of(c.json))), c.chips) << c.json;
  // The colour follows the unrounded share: 74.6 reads 75% but is not yet amber.
  EXPECT_DOUBLE_EQ(agent_usage::compact_chips(context_of(cases[0].json))[1].percent, 74.6);
}

TEST(UsageChips, FittingKeepsTheAccountAndStopsAtTheFirstMisfit) {
  // Fitting needs every kind of chip present, so that each has to compete for the width. The chips
  // come in display order with the account last, which is why back() below is the account.
  const auto chips = agent_usage::compact_chips(context_of(
      R"({"conversationId":"c","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com"},"model":{"name":"Opus"},
          "costUsd":1.84,"context":{"usedPercent":41.5},"limits":{"fiveHour":{"usedPercent":22},"weekly":{"usedPercent":9}}})"));
  // Estimates: account 176, ctx 78.8, 5h 72.4, model 37.6, 7d 66, cost 44.
  EXPECT_FLOAT_EQ(agent_usage::estimated_width(chips.back()), 15 * 6.4f + 12 + 68);
  using V = std::vector<std::string>;
  struct Case {
    float width;
    V kept;
  };
  // A width of zero or less sets no limit and keeps all the chips. The third budget is spent on
  // the account, then context, 5-hour and model; the next, 7d, would need 66 more. The extra 0.01
  // keeps float rounding from dropping the last chip that just fits. What is kept returns to
  // display order, so the model comes first although it was fitted after the two meters.
  const Case cases[] = {
      {0, V{"Opus", "42%", "22%", "9%", "$1.84", "dev@example.com"}},
      {-5, V{"Opus", "42%", "22%", "9%", "$1.84", "dev@example.com"}},
      {27 + 176 + 78.8f + 72.4f + 37.6f + 0.01f, V{"Opus", "42%", "22%", "dev@example.com"}},  // in kind order
      {27 + 176 + 70, V{"dev@example.com"}},  // ctx does not fit: 5h is not tried although it would
      {50, V{"dev@example.com"}},             // the account stays even past the budget
  };
  for (const Case& c : cases) EXPECT_EQ(texts(agent_usage::fit_chips(chips, c.width)), c.kept) << c.width;
}

TEST(UsageChips, ContextButtonsNeedRoomAndAFullContext) {
  using agent_usage::ContextButtons;
  // Below 75 percent, or with no percentage at all, even a wide footer gets no buttons. A width of
  // 0 gives both, though 319 gives none, so 0 does not count as a narrow footer. Between them, 400
  // has room for one button and 520 for both.
  EXPECT_EQ(agent_usage::context_buttons(74.9, 800), ContextButtons{});
  EXPECT_EQ(agent_usage::context_buttons(std::nullopt, 800), ContextButtons{});
  EXPECT_EQ(agent_usage::context_buttons(80, 0), (ContextButtons{true, true, 0}));
  EXPECT_EQ(agent_usage::context_buttons(80, 319), ContextButtons{});
  EXPECT_EQ(agent_usage::context_buttons(80, 400), (ContextButtons{true, false, 64}));
  EXPECT_EQ(agent_usage::context_buttons(75, 520), (ContextButtons{true, true, 172}));
}

TEST(SeatMenu, GroupsAndSwitchQuestions) {
  // The codex seat is put first on purpose, to show that the group of the agent's own tool still
  // leads. The optional fields try each label in turn: an e-mail, a name when the e-mail is empty,
  // and the seat itself when neither is there.
  std::vector<api::SeatAccount> seats(4);
  seats[0] = {"codex", "codex:me", std::string(""), std::string("Me"), {}, {}};
  seats[1] = {"claude", "claude:work", std::string("dev@example.com"), {}, {}, {}};
  seats[2] = {"claude", "claude:home", {}, {}, {}, {}};
  seats[3] = {"gemini", "gemini:x", {}, {}, {}, {}};
  const auto groups = views::workbench::seat_menu_groups(seats, "claude:work", "claude");
  using views::workbench::SeatEntry;
  using views::workbench::SeatGroup;
  // The two flags of an entry mean current and choosable. The seat in use is the first but not the
  // second, another seat of the same tool is the reverse, and seats of other tools are neither.
  EXPECT_EQ(groups, (std::vector<SeatGroup>{
                        {"claude", {SeatEntry{"claude:work", "dev@example.com", true, false}, SeatEntry{"claude:home", "claude:home", false, true}}},
                        {"codex", {SeatEntry{"codex:me", "Me", false, false}}},
                        {"gemini", {SeatEntry{"gemini:x", "gemini:x", false, false}}}}));
  // An idle agent loses no work, so there is no warning, and the caller can switch without asking.
  EXPECT_FALSE(views::workbench::switch_now_warning(api::AgentActivity::Idle, "a"));
  const auto blocked = views::workbench::switch_after_turn_warning(api::AgentActivity::Blocked, "dev@example.com");
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->title, "Switch to dev@example.com?");
  // Only the first 32 characters are compared: they hold the reason, which depends on the
  // activity, and the start of the next sentence.
  EXPECT_EQ(blocked->message.substr(0, 32), "The agent is waiting for you. It");
  EXPECT_EQ(blocked->confirm_label, "Switch after this turn");
  EXPECT_EQ(views::workbench::switch_now_warning(api::AgentActivity::Working, "x")->title, "Switch to x now?");
}

// Gives the labels of the open popup from top to bottom, with "-" for a separator so that group
// breaks can be compared too. Without an open popup the list is empty.
std::vector<std::string> menu_labels(gui::App& app) {
  std::vector<std::string> out;
  if (auto m = kit::open_menu_of("workbench-popup", app))
    for (const auto& i : m->read(app).items()) out.push_back(i.kind == kit::MenuItem::Kind::Separator ? "-" : std::string(i.label.str()));
  return out;
}

}  // namespace

TEST_F(ViewTest, AnAgentPaneCarriesItsUsageFooterAndAPlainPaneNone) {
  b.open_web("t-web-2");
  win().draw();
  EXPECT_TRUE(shown("pane-footer-p-web-agent"));
  EXPECT_TRUE(shown("usage-context-p-web-agent"));
  EXPECT_TRUE(shown("usage-weekly-p-web-agent"));
  EXPECT_TRUE(shown("pane-footer-seat-p-web-agent"));
  EXPECT_FALSE(shown("context-compact-p-web-agent")) << "42 % leaves the context buttons out";
  // Selecting the other tab is enough to change panes; the shell pane has no agent, so it must be
  // drawn without a footer.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.select_tab("t-web-1", std::nullopt, cx); });
  win().draw();
  EXPECT_TRUE(shown("pane.p-web-shell"));
  EXPECT_FALSE(shown("pane-footer-p-web-shell"));
}

TEST_F(ViewTest, HoveringTheUsageChipsShowsTheContextCard) {
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com"},
                  "model":{"name":"Opus"},"effort":"high","plan":"Max","costUsd":1.5,"context":{"usedPercent":42},
                  "limits":{"weekly":{"usedPercent":9}}})",
               100);
  b.open_web("t-web-2");
  win().draw();
  // Parks the pointer in the corner first, so that the hover below really enters the footer.
  win().simulate_mouse_move({gui::px(2), gui::px(2)});
  win().draw();
  win().simulate_hover("pane-footer-content-p-web-agent");
  // The card appears only after a delay, and the test clock moves on only when told to. The draw
  // after it paints the card.
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  ASSERT_TRUE(shown("context-hint"));
  // The header: logo, model, effort in parentheses, account; the rows; seat, plan and cost below.
  EXPECT_EQ(scene_text(win(), "context-hint-title"), "Opus");
  EXPECT_EQ(scene_text(win(), "context-hint-note"), "(high)");
  EXPECT_EQ(scene_text(win(), "context-hint-subtitle"), "dev@example.com");
  EXPECT_TRUE(shown("usage-row.Context"));
  EXPECT_TRUE(shown("usage-row.Weekly"));
  EXPECT_EQ(scene_text(win(), "context-hint-seat"), "claude:work");
  EXPECT_EQ(scene_text(win(), "context-hint-plan"), "Max");
  EXPECT_EQ(scene_text(win(), "context-hint-cost"), "$1.50");
  // Comparing the tops checks the order from header to rows to footer without fixing their
  // heights.
  const auto header = bounds("context-hint-header"), rows = bounds("context-hint-rows"), footer = bounds("context-hint-footer");
  EXPECT_LT(header.origin.y, rows.origin.y);
  EXPECT_LT(rows.origin.y, footer.origin.y);
  EXPECT_FLOAT_EQ(bounds("context-hint-seat").size.height.value, 16);
}

TEST_F(ViewTest, TheLaunchHintKeepsItsLabelsWholeAndCutsALongValue) {
  // Far longer than the hint is wide, so the value has to be cut while its label must stay whole.
  const std::string name(120, 'w');
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com","name":")" + name +
                   R"("},"limits":{}})",
               100);
  b.open_web("t-web-2");
  win().draw();
  win().simulate_mouse_move({gui::px(2), gui::px(2)});
  win().draw();
  win().simulate_hover("pane-footer-info-p-web-agent");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  ASSERT_TRUE(shown("launch-hint"));
  EXPECT_EQ(scene_text(win(), "launch-row-label.Name"), "Name");
  const auto label = views_test::text_color_of(win().scene(), bounds("launch-row-label.Name"));
  ASSERT_TRUE(label);
  EXPECT_TRUE(views_test::same_color(*label, theme::palette().fg_subtle));
  // Reads the text drawn inside the value's bounds, so a cut value comes back shorter than the 120
  // characters that were sent.
  const std::string value = views_test::text_in(win().scene(), bounds("launch-row-value.Name"));
  EXPECT_LT(value.size(), name.size());
  EXPECT_NE(value.back(), 'w') << value;  // the cut ends in the ellipsis
  // The value's right edge must not pass the hint's: cutting the text is not enough if its box
  // still sticks out.
  EXPECT_LE(bounds("launch-row-value.Name").origin.x.value + bounds("launch-row-value.Name").size.width.value,
            bounds("launch-hint").origin.x.value + bounds("launch-hint").size.width.value);
}

TEST_F(ViewTest, TheFootersHoverCardsGiveWayToAMenu) {
  b.open_web("t-web-2");
  win().draw();
  win().simulate_mouse_move({gui::px(2), gui::px(2)});
  win().draw();
  bool menu = false;
  // The query is shared by all views and holds a reference to the local flag. It has to be cleared
  // before this test returns, or a later hover would read a variable that is gone.
  ui::set_menu_open_query([&] { return menu; });
  for (const auto& [trigger, card] : {std::pair{"pane-footer-info-p-web-agent", "launch-hint"},
                                      std::pair{"pane-footer-content-p-web-agent", "context-hint"}}) {
    // Each pass starts without a menu and with the pointer away, so the second card is not hidden
    // by the state the first pass left.
    menu = false;
    win().simulate_mouse_move({gui::px(2), gui::px(2)});
    win().draw();
    win().simulate_hover(trigger);
    b.t.advance_clock(std::chrono::seconds(2));
    win().draw();
    EXPECT_TRUE(shown(card)) << card;
    // A menu opens while the card stands: the card draws nothing, not even its empty box.
    menu = true;
    // Changing the flag tells the view nothing; the notify makes it draw again and ask the query.
    b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
    win().draw();
    EXPECT_FALSE(shown(card)) << card;
  }
  ui::set_menu_open_query(nullptr);
}

TEST_F(ViewTest, AtAnyZoomTheFooterDropsChipsRatherThanCutOffTheAccount) {
  Bench::route("GET", "/api/conversations/c-checkout/context",
               R"("body":{"conversationId":"c-checkout","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com"},
                  "model":{"name":"Opus"},"effort":"high","costUsd":1.84,"context":{"usedPercent":42},
                  "limits":{"fiveHour":{"usedPercent":22},"weekly":{"usedPercent":9}}})",
               100);
  open_split();  // the chat pane is 768 px wide
  for (int zoom : {100, 150, 200}) {
    // Sets the zoom in the theme directly, which does not redraw the view by itself, hence the
    // notify that follows.
    theme::set_zoom_percent(zoom);
    b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
    win().draw();
    const auto footer = bounds("pane-footer-p-web-review"), seat = bounds("pane-footer-seat-p-web-review");
    // The account is the last element, so its right edge shows whether the row overflowed. With
    // too little room, chips before it have to go instead.
    EXPECT_LE((seat.origin.x + seat.size.width).value, (footer.origin.x + footer.size.width).value) << zoom << " %";
  }
  // The zoom belongs to the theme and not to this view, so it is put back for the tests that run
  // after this one.
  theme::set_zoom_percent(100);
  b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
  win().draw();
  EXPECT_TRUE(shown("usage-weekly-p-web-review")) << "at 100 % every chip fits";
}

TEST_F(ViewTest, ANearlyFullContextOffersCompactWhileTheAgentIsIdle) {
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","tool":"claude","seat":"claude:work","context":{"usedPercent":91},"limits":{}})", 100);
  b.open_web("t-web-2");
  api::ConversationSummary c;
  // Must be the id of the conversation in the opened pane; the footer learns the agent's activity
  // from the summary with that id.
  c.id = "c-login";
  c.space_id = "s-web";
  c.activity = api::AgentActivity::Working;
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {c}, {}, {}, cx); });
  win().draw();
  // 1280 px wide: both buttons; the agent works, so Compact waits.
  EXPECT_TRUE(shown("context-compact-p-web-agent"));
  EXPECT_TRUE(shown("context-fresh-p-web-agent"));
  hub().control("DELETE", "/__fixture/requests");
  // The button is drawn but must do nothing while the agent works, so the hub may not see a
  // request.
  win().simulate_click("context-compact-p-web-agent");
  EXPECT_TRUE(sent().empty());
  c.activity = api::AgentActivity::Idle;
  // The same summary with a new activity replaces the list; the next click on the same button is
  // then let through.
  b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.apply_space_data(std::nullopt, {c}, {}, {}, cx); });
  win().draw();
  win().simulate_click("context-compact-p-web-agent");
  // The conversation stands in the path, so a tab of several agents compacts the clicked one.
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/c-login/input {\"text\":\"/compact\",\"submit\":true}"});
}

TEST_F(ViewTest, TheAccountElementOpensTheSeatMenuAndSwitchesAtOnceWhenIdle) {
  b.open_web("t-web-2");
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  EXPECT_EQ(menu_labels(b.t.app()), (std::vector<std::string>{"Claude Code", "dev@example.com", "claude:home", "-", "Codex", "Personal"}));
  // A second click closes it and fetches nothing.
  hub().control("DELETE", "/__fixture/requests");
  // Clicking the element again is a toggle. The recorded requests were cleared just before, so a
  // new fetch of the seats would show up below.
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  EXPECT_FALSE(b.model().popup_open());
  EXPECT_TRUE(Bench::requests("GET").empty() || Bench::requests("GET")[0].path != "/api/seats");

  // The agent is idle (not listed): choosing a seat switches now, without a question.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    // Asks for a switch after the turn, yet the body below says "now": an idle agent has no turn
    // to wait for, so its activity overrides the choice of the caller.
    me.switch_account("c-login", Workbench::SeatSwitch::AfterTurn, "claude:home", "claude:home", w, cx);
  });
  EXPECT_TRUE(b.asked.empty());
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-login/seat {\"seat\":\"claude:home\",\"when\":\"now\"}"});
}

TEST_F(ViewTest, AContextThatNamesNoToolStillOffersTheClaudeSeats) {
  // The element reads as a Claude account and invites a switch; its menu must let one be chosen.
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","seat":"claude:work","account":{"email":"dev@example.com"},"context":{"usedPercent":40},"limits":{}})",
               100);
  b.open_web("t-web-2");
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  // The same menu as for an agent that names claude: a missing tool falls back to it, so the
  // Claude group leads and its other seat can be chosen.
  ASSERT_EQ(menu_labels(b.t.app()), (std::vector<std::string>{"Claude Code", "dev@example.com", "claude:home", "-", "Codex", "Personal"}));
  win().simulate_click("menu-item-seat-claude:home");
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-login/seat {\"seat\":\"claude:home\",\"when\":\"now\"}"});
}

TEST_F(ViewTest, ASeatListThatComesAfterTheUserMovedOnOpensNoMenu) {
  std::vector<api::SeatAccount> seats(2);
  // Only tool and seat are filled in, which is enough for a menu with one seat to choose.
  seats[0].tool = seats[1].tool = "claude";
  seats[0].seat = "claude:work";
  seats[1].seat = "claude:home";
  const gui::Point<gui::Pixels> at{gui::px(900), gui::px(760)};
  // The account element was clicked; before the slow list comes the user shows another tab, or
  // the canvas. A menu then would switch an agent no longer on screen, beside another one's footer.
  for (const char* away : {"tab.t-web-1", "view-canvas", ""}) {
    b.open_web("t-web-2");
    win().draw();
    // An empty string stands for staying on the tab, the one pass in which the menu must open.
    if (*away) win().simulate_click(away);
    win().draw();
    // Hands the list over directly, as if it had just arrived, so the test does not depend on how
    // slow the hub is.
    b.act([&](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.build_seat_menu("c-login", "p-web-agent", at, seats, w, cx); });
    win().draw();
    EXPECT_EQ(b.model().popup_open(), !*away) << (*away ? away : "still on screen: the menu opens");
  }
}

// Makes the summary through which a test tells the workbench how busy an agent is. An agent that
// is not listed counts as idle, so tests about questions before a switch have to list theirs.
api::ConversationSummary listed_as(const std::string& id, api::AgentActivity activity) {
  api::ConversationSummary c;
  c.id = id;
  c.space_id = "s-web";
  c.activity = activity;
  return c;
}

TEST_F(ViewTest, APendingSwitchShowsItsDotLeadsTheSeatMenuAndIsCancelledWithoutAQuestion) {
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com"},
                  "pendingSeat":"claude:home","limits":{}})",
               100);
  b.open_web("t-web-2");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {listed_as("c-login", api::AgentActivity::Working)}, {}, {}, cx);
  });
  win().draw();
  EXPECT_TRUE(shown("pane-footer-pending-p-web-agent"));
  win().simulate_mouse_move({gui::px(2), gui::px(2)});
  win().draw();
  win().simulate_hover("pane-footer-seat-p-web-agent");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  // scene_text gives the drawn text without spaces, so the expected text has to lose its spaces as
  // well.
  EXPECT_NE(scene_text(win()).find(no_spaces("Moves to claude:home after this turn")), std::string::npos);
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  // The three entries for the pending switch come before the usual groups, with a separator of
  // their own.
  EXPECT_EQ(menu_labels(b.t.app()), (std::vector<std::string>{"Moves to claude:home after this turn", "Switch now", "Cancel the switch", "-",
                                                               "Claude Code", "dev@example.com", "claude:home", "-", "Codex", "Personal"}));
  hub().control("DELETE", "/__fixture/requests");
  // Cancelling leaves the agent where it is, so it goes out at once even though the agent is
  // working.
  win().simulate_click("menu-item-seat-cancel");
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/conversations/c-login/seat/pending"});
  EXPECT_TRUE(b.asked.empty());

  // "Switch now" of the pending seat asks first while the agent works, then sends "now".
  b.t.advance_clock(std::chrono::seconds(1));  // past the click that chose the entry
  win().draw();
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  EXPECT_EQ(scene_text(win(), "menu-item-seat-switch-now.label"), "Switchnow") << "not cut beside its explanation";
  win().simulate_click("menu-item-seat-switch-now");
  // ASSERT because the next lines read the first question; without one they would index an empty
  // list.
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Switch to claude:home now?");
  EXPECT_EQ(b.asked[0].confirm_label, "Switch now");
  EXPECT_TRUE(sent().empty()) << "nothing before the answer";
  // The request leaves only with the answer. Its "now" comes from the chosen entry, although the
  // agent is still working.
  b.confirm();
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/conversations/c-login/seat {\"seat\":\"claude:home\",\"when\":\"now\"}"});
}

TEST_F(ViewTest, ABusyAgentIsAskedBeforeItMovesAndItsAccountReadsRestartingUntilTheHubAnswers) {
  // The delay keeps the request in flight long enough to see the label in between, and the refusal
  // then shows that the old account comes back.
  Bench::route("POST", "/api/conversations/c-login/seat", R"("delayMs":200,"status":409,"body":{"error":"Seat busy"})");
  b.open_web("t-web-2");
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) {
    // Blocked counts as busy: the agent waits for an answer, so moving it has to be confirmed.
    me.apply_space_data(std::nullopt, {listed_as("c-login", api::AgentActivity::Blocked)}, {}, {}, cx);
  });
  win().simulate_mouse_move({gui::px(2), gui::px(2)});
  win().draw();
  win().simulate_hover("pane-footer-seat-p-web-agent");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_NE(scene_text(win()).find(no_spaces("Switch account")), std::string::npos);
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  EXPECT_EQ(scene_text(win()).find(no_spaces("Switch account")), std::string::npos) << "the tooltip gives way to the menu";
  // The other tool's seat is listed but cannot be chosen; the current one is checked.
  auto menu = kit::open_menu_of("workbench-popup", b.t.app());
  ASSERT_TRUE(menu);
  // Looks the entries up by label, so the check does not depend on their place in the menu. Only
  // the other tool's seat is disabled; the current one keeps its check mark and stays enabled.
  for (const auto& i : menu->read(b.t.app()).items()) {
    if (i.label.str() == std::string_view("Personal")) {
      EXPECT_TRUE(i.disabled);
    }
    if (i.label.str() == std::string_view("dev@example.com")) {
      EXPECT_TRUE(i.checked && !i.disabled);
    }
  }
  win().simulate_click("menu-item-seat-claude:home");
  ASSERT_EQ(b.asked.size(), 1u);
  EXPECT_EQ(b.asked[0].title, "Switch to claude:home?");
  EXPECT_EQ(b.asked[0].message.substr(0, 29), "The agent is waiting for you.");
  // The same kind of click on an idle agent switches without a question; here the menu offers the
  // gentler switch, and the body below carries "after-turn".
  EXPECT_EQ(b.asked[0].confirm_label, "Switch after this turn");
  hub().control("DELETE", "/__fixture/requests");
  b.confirm();
  win().draw();
  // rfind with position 0 matches only at the very start, so this reads as "begins with".
  EXPECT_EQ(scene_text(win(), "pane-footer-seat-p-web-agent").rfind("Restarting", 0), 0u);
  // While the switch is in flight the element fetches nothing.
  win().simulate_click("pane-footer-seat-p-web-agent");
  // Waits for the hub's refusal as well, so the checks that follow see the finished request and
  // its notice.
  b.settle();
  for (const auto& r : Bench::requests("GET")) EXPECT_NE(r.path, "/api/seats");
  EXPECT_FALSE(b.model().popup_open());
  // The recorded write carries the 409, which proves that the request was sent once and refused,
  // not held back by the view.
  EXPECT_EQ(Bench::writes(), (std::vector<Seen>{{"POST", "/api/conversations/c-login/seat", R"({"seat":"claude:home","when":"after-turn"})", 409}}));
  EXPECT_EQ(b.notices().back(), "Account not switched: Seat busy");
  win().draw();
  // A refused switch must not leave the element on its restarting label; it names the account
  // still in use.
  EXPECT_EQ(scene_text(win(), "pane-footer-seat-p-web-agent"), "dev@example.com");
}

TEST_F(ViewTest, AFailedSeatListIsANoticeAndNoMenu) {
  Bench::route("GET", "/api/seats", R"("status":409,"body":{"error":"Seats are loading"})");
  b.open_web("t-web-2");
  win().draw();
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  EXPECT_FALSE(b.model().popup_open());
  // The hub's own error text is passed on after the prefix, and no empty menu is opened.
  EXPECT_EQ(b.notices(), std::vector<std::string>{"Could not list the seats: Seats are loading"});
}

TEST_F(ViewTest, OnlyAClaudeAgentNotLaunchedDirectlyCanSwitchItsAccount) {
  struct Case {
    const char* tool;
    const char* launcher;
    bool switchable;
  };
  // Both conditions are tried one at a time: another tool fails on the tool, and a direct launch
  // fails although the tool is claude. An empty tool counts as claude, and an empty launcher does
  // not prevent the switch.
  for (const Case& c : {Case{"claude", "corvex", true}, Case{"", "", true}, Case{"codex", "", false}, Case{"claude", "direct", false}}) {
    // Removes the routes of the pass before, so each case sees only its own context.
    hub().reset();
    // An empty launcher leaves the field out of the JSON altogether instead of sending an empty
    // string.
    std::string launcher = *c.launcher ? std::string(R"("agentLauncher":")") + c.launcher + "\"," : "";
    Bench::route("GET", "/api/conversations/c-login/context",
                 std::string(R"("body":{"conversationId":"c-login","tool":")") + c.tool + R"(","seat":"s:1",)" + launcher + R"("limits":{}})", 100);
    // A new bench for each case, so the context is read again under the new route and no view
    // keeps the former one.
    Bench b2;
    b2.open_web("t-web-2");
    b2.w->draw();
    ASSERT_TRUE(b2.w->bounds_of("pane-footer-seat-p-web-agent")) << c.tool << c.launcher;
    hub().control("DELETE", "/__fixture/requests");
    b2.w->simulate_click("pane-footer-seat-p-web-agent");
    b2.settle();
    // The element is drawn in every case, so only a request for the seats tells whether the click
    // did anything.
    bool fetched = false;
    for (const auto& r : Bench::requests("GET")) fetched = fetched || r.path == "/api/seats";
    EXPECT_EQ(fetched, c.switchable) << c.tool << " " << c.launcher;
  }
}

TEST_F(ViewTest, MetersWarnByTheirUnroundedShareAndPlaceholdersStandInUntilTheContextComes) {
  Bench::route("GET", "/api/conversations/c-login/context",
               R"("body":{"conversationId":"c-login","tool":"claude","seat":"claude:work",
                  "context":{"usedPercent":74.6},"limits":{"fiveHour":{"usedPercent":75},"weekly":{"usedPercent":90}}})",
               100);
  b.open_web("t-web-2");
  win().draw();
  const auto& pal = theme::palette();
  const gui::Hsla amber = gui::hsla(47.75f / 360.0f, 1.0f, 0.4706f, 1.0f);
  struct Case {
    const char* id;
    const char* text;
    gui::Hsla colour;
  };
  // Context and 5-hour both read 75%, but 74.6 keeps the plain colour and 75 turns amber: the
  // colour is chosen before rounding. At 90 the danger colour begins.
  for (const Case& c : {Case{"usage-context-p-web-agent", "ctx75%", pal.fg}, Case{"usage-five-hour-p-web-agent", "5h75%", amber},
                        Case{"usage-weekly-p-web-agent", "7d90%", pal.danger}}) {
    EXPECT_EQ(scene_text(win(), c.id), c.text);
    const auto b2 = bounds(c.id);
    // The value sits after its label: look at the right half, before the meter.
    const gui::Bounds<gui::Pixels> value{{b2.origin.x + b2.size.width * 0.4f, b2.origin.y}, {b2.size.width * 0.3f, b2.size.height}};
    const auto colour = views_test::text_color_of(win().scene(), value);
    ASSERT_TRUE(colour) << c.id;
    EXPECT_TRUE(views_test::same_color(*colour, c.colour)) << c.id;
  }

  // Before any context (the hub failed to give one): grey bars, fitted to the width, and the pill
  // where the account will be.
  Bench::route("GET", "/api/conversations/c-login/context", R"("status":500,"body":{"error":"busy"})", 100);
  // A second bench, since the first already holds a context and would not go back to placeholders.
  Bench b2;
  b2.open_web("t-web-2");
  b2.w->draw();
  for (const char* id : {"usage-placeholder-0", "usage-placeholder-1", "usage-placeholder-2", "usage-placeholder-3",
                         "usage-placeholder-account"})
    EXPECT_TRUE(b2.w->bounds_of(id)) << id;
  EXPECT_FALSE(b2.w->bounds_of("pane-footer-seat-p-web-agent"));
  // The bars stand where the chips will, from the footer's left, in the chips' order; the pill
  // stands at its right end, where the account will.
  const auto footer = *b2.w->bounds_of("pane-footer-p-web-agent");
  const auto content = *b2.w->bounds_of("pane-footer-content-p-web-agent");
  const auto pill = *b2.w->bounds_of("usage-placeholder-account");
  EXPECT_FLOAT_EQ(content.origin.x.value, footer.origin.x.value + 9);
  // Holds the right edge of the bar before. Each bar must start at or beyond it, which proves both
  // their order and that none overlap.
  float left = content.origin.x.value;
  for (const char* id : {"usage-placeholder-0", "usage-placeholder-1", "usage-placeholder-2", "usage-placeholder-3"}) {
    const auto bar = *b2.w->bounds_of(id);
    EXPECT_GE(bar.origin.x.value, left) << id;
    left = bar.origin.x.value + bar.size.width.value;
  }
  EXPECT_LT(left, pill.origin.x.value);
  // The pill ends 6 px before the footer's right edge, whatever its own width.
  EXPECT_FLOAT_EQ(pill.origin.x.value + pill.size.width.value, footer.origin.x.value + footer.size.width.value - 6);

  // A hub that has no context for the agent leaves nothing to wait for: no bars, only the tool.
  Bench::route("GET", "/api/conversations/c-login/context", R"("status":404,"body":{})", 100);
  Bench b3;
  b3.open_web("t-web-2");
  // The 404 arrives in real time, not on the test clock, so this polls for up to 200 rounds of 10
  // ms, about two seconds of sleep. It stops as soon as the bars are gone; if they stay, the check
  // below fails.
  for (int i = 0; i < 200 && b3.w->bounds_of("usage-placeholder-0"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    b3.settle();
    b3.w->draw();
  }
  EXPECT_TRUE(b3.w->bounds_of("pane-footer-content-p-web-agent"));
  for (const char* id : {"usage-placeholder-0", "usage-placeholder-account"}) EXPECT_FALSE(b3.w->bounds_of(id)) << id;
}

TEST(UsageChips, LaunchRows) {
  using agent_usage::LaunchRow;
  // Mixes set, empty and absent fields, since the row builder treats them differently.
  const auto r = agent_usage::launch_rows(context_of(
      R"({"conversationId":"c","tool":"claude","seat":"claude:work","account":{"email":"dev@example.com","name":"Work","organization":""},
          "historySeat":"","optimizations":{"memory":true,"rtk":"0.9","caveman":"ultracave"},"tokens":{"input":52000,"output":900,"cacheRead":0},"limits":{}})"));
  // true reads On, a version is added after On, and a mode is shown with a capital. An
  // optimization missing from a record that is there still gets its row, with a dash.
  EXPECT_EQ(r.optimizations, (std::vector<LaunchRow>{{"Memory", "On"}, {"RTK", "On \u00b7 0.9"}, {"Caveman", "Ultracave"}, {"Prefer corvex", "\u2014"}}));
  // The empty organization gets no row, but the empty history seat keeps one with an empty value,
  // so the two must not be treated alike.
  EXPECT_EQ(r.account, (std::vector<LaunchRow>{{"Seat", "claude:work"}, {"Name", "Work"}, {"History on", ""}}));
  // A count of 0 still gets its row: input, output and cacheRead make three.
  EXPECT_EQ(r.tokens.size(), 3u);
  // A seat without a colon never gets a "Seat" row; a record without optimizations, no group.
  EXPECT_TRUE(agent_usage::launch_rows(context_of(R"({"conversationId":"c","tool":"claude","seat":"work","limits":{}})")).empty());
  // A null record: the hub cannot tell for this launch, so each row reads a dash.
  EXPECT_EQ(agent_usage::launch_rows(context_of(R"({"conversationId":"c","seat":"work","optimizations":null,"limits":{}})")).optimizations,
            (std::vector<LaunchRow>{{"Memory", "\u2014"}, {"RTK", "\u2014"}, {"Caveman", "\u2014"}, {"Prefer corvex", "\u2014"}}));
}

TEST(UsageChips, DetailRowsOfTheContextHint) {
  // The caller supplies how a reset time is worded, so this test can use a fixed text and needs no
  // clock.
  const auto d = agent_usage::detail_rows(context_of(
      R"({"conversationId":"c","tool":"claude","seat":"claude:work","account":{"name":"Work"},"plan":"",
          "context":{"usedTokens":50000,"windowSize":200000},"limits":{"fiveHour":{"usedPercent":130,"resetsAt":100}}})"),
      [](double at) { return std::optional<std::string>("resets at " + std::to_string(static_cast<int>(at))); });
  // No weekly limit was sent, so it gets no row at all, not one at 0%.
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[0].label, "Context");
  EXPECT_DOUBLE_EQ(d.rows[0].percent, 25);
  EXPECT_EQ(d.rows[0].text, format::compact_count(50000) + " / " + format::compact_count(200000) + " tokens");
  // The two values of 100 have different sources: the text holds the reset time passed to the
  // lambda, and the last field is the share, cut from 130 to 100.
  EXPECT_EQ(d.rows[1], (agent_usage::DetailRow{"5-hour", std::string("resets at 100"), 100}));
  EXPECT_EQ(d.account, "Work") << "no e-mail at all: the name";
  // An empty plan is treated as none, so the card does not show a blank value for it.
  EXPECT_FALSE(d.plan);
  // An e-mail that is present but empty hides the account, the name notwithstanding.
  EXPECT_FALSE(agent_usage::detail_rows(context_of(
                   R"({"conversationId":"c","tool":"claude","seat":"s","account":{"email":"","name":"Work"},"limits":{}})")).account);
}

TEST(UsageChips, TheContextCardTellsWhenEachLimitResets) {
  const auto c = context_of(
      R"({"conversationId":"c","tool":"claude","seat":"claude:work","context":{"usedPercent":30},
          "limits":{"fiveHour":{"usedPercent":40,"resetsAt":20000},"weekly":{"usedPercent":5}}})");
  // This is 9075, which leaves 10925 seconds until the reset: 3 hours, 2 minutes and 5 seconds.
  // The seconds are dropped, not rounded up.
  const double now = 20000 - 3 * 3600 - 125;  // three hours, two minutes and a few seconds before
  const auto d = views::workbench::context_details(c, now);
  ASSERT_EQ(d.rows.size(), 3u);
  EXPECT_EQ(d.rows[1].text, std::string("resets in 3h 2m"));
  EXPECT_FALSE(d.rows[2].text) << "the weekly window has no reset time";
  // 30000 lies after the reset at 20000, so the text must not count a negative time.
  EXPECT_EQ(views::workbench::context_details(c, 30000).rows[1].text, std::string("resets now"));
}

namespace {

// A small view that draws the rows alone, without a workbench. The fixed width gives the bars a
// definite size, so the fills can be measured against them.
struct UsageRows {
  std::vector<context_hint::UsageEntry> entries;
  gui::AnyElement render(gui::Window&, gui::Context<UsageRows>&) {
    auto col = gui::div().w(gui::px(200)).flex().flex_col();
    for (const auto& e : entries) col.child(context_hint::usage_row(e, theme::palette(), theme::palette().fg_subtle));
    return gui::AnyElement(std::move(col));
  }
};

TEST(UsageRow, ThePercentWarnsAsItRisesAndTheFillFollowsIt) {
  struct Case {
    double percent;
    const char* shown;
    gui::Hsla colour;
    float fill;  // of the bar's width
  };
  const auto& pal = theme::palette();
  // The pairs around each limit share their text but not their colour: 74.9 and 75 both read 75%,
  // 89.5 and 90 both read 90%. Values outside 0 to 100 are clamped, and a share that is not a
  // number counts as 0 in text, colour and fill.
  const Case cases[] = {
      {74.9, "75%", pal.fg, 0.749f},           {75, "75%", pal.in_progress, 0.75f},
      {89.5, "90%", pal.in_progress, 0.895f},  {90, "90%", pal.danger, 0.9f},
      {130, "100%", pal.danger, 1.0f},         {-5, "0%", pal.fg, 0.0f},
      {std::nan(""), "0%", pal.fg, 0.0f},
  };
  gui::TestApp t;
  std::vector<context_hint::UsageEntry> entries;
  // The index becomes the label and so part of the element id, which the loop below uses to find
  // the row of each case.
  for (std::size_t i = 0; i < std::size(cases); ++i) entries.push_back({"m" + std::to_string(i), cases[i].percent, std::nullopt});
  // The one entry with a text after the percentage; the cases above leave it out.
  entries.push_back({"cap", 40, std::string("resets in 3h")});
  auto host = t.app().new_entity<UsageRows>([&](auto&) { return UsageRows{entries}; });
  auto w = t.open_window([host](gui::Window&, gui::App&) { return gui::AnyView(host); });
  w.draw();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string id = "usage-row.m" + std::to_string(i);
    EXPECT_EQ(scene_text(w, id + ".percent"), c.shown) << c.percent;
    // The third argument is the colour for shares below the warning levels; the expected colours
    // use the same one.
    EXPECT_EQ(context_hint::warning_color(c.percent, pal, pal.fg), c.colour) << c.percent;
    // The fill may be laid out wider than the bar, so the smaller of the two widths is what can be
    // seen. For 130 that is the whole bar.
    const auto bar = w.bounds_of(id + ".bar"), fill = w.bounds_of(id + ".fill");
    ASSERT_TRUE(bar && fill) << c.percent;
    // A share above 100 is cut by the bar.
    EXPECT_NEAR(std::min(fill->size.width.value, bar->size.width.value), c.fill * bar->size.width.value, 0.5f) << c.percent;
  }
  EXPECT_EQ(scene_text(w, "usage-row.cap"), no_spaces("cap40%resets in 3h"));
  // Label and percentage run together: "m0" followed by "75%". Without a text nothing comes after
  // them.
  EXPECT_EQ(scene_text(w, "usage-row.m0"), "m075%");
}

}  // namespace

TEST_F(ViewTest, AWorkbenchThatOpensOnItsCanvasFillsItsUsageFooterOnceTheTabsShow) {
  // A space that was left on its canvas opens on it again: its agents' contexts are not read then.
  b.open_web("t-web-2", std::nullopt, std::nullopt, false);
  // Goes to the canvas before the first draw of the test, so the footer has not been on screen
  // yet.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.set_canvas(true, cx); });
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  // Leaving the canvas has to start the read of the context; without it the footer would stay on
  // its placeholders.
  win().simulate_click("view-tabs");
  b.settle();
  win().draw();
  EXPECT_FALSE(b.model().canvas_shown());
  EXPECT_TRUE(shown("usage-context-p-web-agent")) << "the footer shows the agent's usage, not its placeholder";
  EXPECT_FALSE(shown("usage-placeholder-0"));
}
