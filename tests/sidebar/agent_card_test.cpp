// The agent card: the file label's cuts, and the card of a hovered agent row from its record.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "../support/ui_fixture.h"
#include "state/workbench/titles.h"
#include "views/ui/common.h"
#include "views/sidebar/tree_agent_card.h"
#include "state/lookups.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/tree_hover.h"

using namespace sidebar;
using namespace tree_test;
using namespace std::chrono_literals;

namespace {

TEST(FileLabel, CutsTheLabelAndThePathToFit) {
  const std::string long_path = "/srv/build/checkouts/product/services/payments/api/src";  // 54 characters
  const std::string label30 = "feature/very-long-branch-named";                         // 30 characters
  struct Case {
    std::string path;
    std::optional<std::string> label;
    std::optional<std::string> home;
    std::string want;
  };
  const Case cases[] = {
      {"/home/u/src/app/", std::nullopt, "/home/u", "~/src/app"},
      {long_path, std::nullopt, std::nullopt, cut_middle(long_path, 46)},
      {long_path, label30, std::nullopt, "feature/ver…anch-named · " + cut_middle(long_path, 21)},
      {long_path, "main", std::nullopt, "main · " + cut_middle(long_path, 39)},
  };
  for (const Case& c : cases) EXPECT_EQ(file_label(c.path, c.label, c.home), c.want) << c.path;
  EXPECT_EQ(cut_middle("abcdefghij", 5), "ab…ij");
  EXPECT_EQ(cut_middle("abc", 5), "abc");
  EXPECT_EQ(cut_middle("abc", 0), "");
  EXPECT_EQ(cut_middle("ééééééé", 4), "éé…é");  // characters, not bytes
}

TEST(Timeline, StepsLeftThenTheDoneGroupWithTheCurrentStepOnlyWhileWorking) {
  api::ConversationSummary c;
  c.steps = {{"A", true, false}, {"B", false, true}, {"C", false, false}};
  auto describe = [&] {
    std::string out;
    for (const auto& e : timeline_entries(c)) {
      if (e.kind == TimelineEntry::Kind::Step) out += c.steps[e.step].text + (e.current ? "*" : "") + " ";
      else out += std::to_string(e.done_steps.size()) + " done";
    }
    return out;
  };
  c.activity = api::AgentActivity::Working;
  EXPECT_EQ(describe(), "B* C 1 done");
  c.activity = api::AgentActivity::Idle;
  EXPECT_EQ(describe(), "B C 1 done");
  for (auto& st : c.steps) st.done = true;
  EXPECT_EQ(describe(), "3 done");
}

class AgentCard : public TreeTest {
 protected:
  // A worktree whose one tab runs the conversation: its own row stands for the agent.
  void one_agent(api::ConversationSummary c) {
    auto a = space("a", "alpha", {tab("t1", "a", 1, "work")}, api::SpaceKind::Worktree);
    a.tabs[0].panes[0].conversation_id = c.id;
    a.tabs[0].panes[0].tool = "claude";
    a.git = api::GitInfo{"fix/login", "web", true, false, std::nullopt};
    api::SpaceListing l;
    l.ungrouped = {a};
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {c}; });
    use_listing(l);
  }
  void rest_on(std::string_view row) {
    window->simulate_hover(row);
    t.advance_clock(500ms);
    t.run_until_parked();
  }
  static api::ConversationSummary working() {
    api::ConversationSummary c;
    c.id = "c-agent";
    c.title = "Fix the login redirect";
    c.seat = "claude";
    c.activity = api::AgentActivity::Working;
    c.steps = {{"Read the handler", true, false}, {"Change the redirect", false, true}, {"Run the tests", false, false}};
    return c;
  }
};

TEST_F(AgentCard, RestingOnAnAgentRowShowsItsCardWithWhatIsLeftToDo) {
  show();
  one_agent(working());
  window->simulate_hover("row.a");
  EXPECT_FALSE(shown("agent-card.row.a"));
  t.advance_clock(500ms);
  t.run_until_parked();
  ASSERT_TRUE(shown("agent-card.row.a"));
  std::string title = text("agent-card.row.a.title");
  EXPECT_NE(title.find("Fix"), std::string::npos) << title;
  EXPECT_NE(title.find("redirect"), std::string::npos) << title;
  EXPECT_TRUE(shown("agent-card.row.a.step.1"));
  EXPECT_TRUE(shown("agent-card.row.a.step.2"));
  EXPECT_FALSE(shown("agent-card.row.a.step.0"));  // done steps are counted, not listed
  EXPECT_EQ(text("agent-card.row.a.done"), no_spaces("1 done"));
  EXPECT_EQ(text("agent-card.row.a.file"), no_spaces("~/alpha"));  // the hub's home is /home/demo; a worktree shows no branch text
  // A record change shows at the next frame.
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.conversations[0].steps[1].done = true;
    cx.notify();
  });
  EXPECT_FALSE(shown("agent-card.row.a.step.1"));
  EXPECT_EQ(text("agent-card.row.a.done"), no_spaces("2 done"));
}

// The state line says what the agent does; the tool and seat are the header's (its logo and title).
TEST_F(AgentCard, TheStateLineSaysWhatTheAgentDoes) {
  show();
  api::ConversationSummary blocked = working();
  blocked.terminal_open = true;
  blocked.activity = api::AgentActivity::Blocked;
  api::ConversationSummary busy = working();
  busy.terminal_open = true;
  busy.last_action = "Edited src/app.ts";
  busy.seat = "claude:work";
  api::ConversationSummary queued = working();
  queued.terminal_open = true;
  queued.activity = api::AgentActivity::Idle;
  queued.waiting = api::AgentWaiting{api::WaitingKind::Queued, "make", 2u, 0};
  struct Case {
    api::ConversationSummary c;
    const char* state;  // its start
  };
  const Case cases[] = {{blocked, "Needs you"}, {busy, "Working: Edited src/app.ts"}, {queued, "Waiting for a build slot: make (2nd in line"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    one_agent(c.c);
    rest_on("row.a");
    ASSERT_TRUE(shown("agent-card.row.a"));
    EXPECT_EQ(text("agent-card.row.a.state").rfind(no_spaces(c.state), 0), 0u) << text("agent-card.row.a.state");
    window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(1200), gui::px(10)});
    t.advance_clock(1s);
    t.run_until_parked();
  }
}

// A tab named by its agent leads its card's title with its number, faint, only under the "both"
// naming; a tab named by its number reads "Tab 3" either way.
TEST_F(AgentCard, UnderBothNamingTheCardTitleLeadsWithTheTabNumber) {
  show();
  auto with_tab = [](api::LabelSource source) {
    api::ConversationSummary c = working();
    c.tab = api::ConversationTab{"t1", 3, "Login fix", source, 0};
    return c;
  };
  struct Case {
    api::TabNaming naming;
    api::LabelSource source;
    const char* title;
    bool number;
  };
  const Case cases[] = {{api::TabNaming::Both, api::LabelSource::Agent, "3Loginfix", true},
                        {api::TabNaming::Agent, api::LabelSource::Agent, "Loginfix", false},
                        {api::TabNaming::Both, api::LabelSource::Number, "Tab3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    tab_rows::set_naming_mode(c.naming);
    one_agent(with_tab(c.source));
    rest_on("row.a");
    ASSERT_TRUE(shown("agent-card.row.a"));
    EXPECT_EQ(text("agent-card.row.a.title"), c.title);
    EXPECT_EQ(shown("agent-card.row.a.number"), c.number);
    if (c.number) {
      auto faint = views_test::text_color_of(window->scene(), *window->bounds_of("agent-card.row.a.number"));
      ASSERT_TRUE(faint);
      EXPECT_TRUE(views_test::same_color(*faint, ui::pal().fg_faint));
    }
    window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(1200), gui::px(10)});
    t.advance_clock(1s);
    t.run_until_parked();
  }
  tab_rows::set_naming_mode(api::TabNaming::Agent);
}

TEST_F(AgentCard, TheCardSitsBesideItsRow) {
  show();
  one_agent(working());
  rest_on("row.a");
  auto row = window->bounds_of("row.a");
  auto card = window->bounds_of("agent-card.row.a");
  ASSERT_TRUE(row && card);
  // A holder at the row's top right corner, the card 8 px to the right of it: not at the
  // window's corner.
  EXPECT_FLOAT_EQ(card->origin.x.value, row->origin.x.value + row->size.width.value + 8);
  EXPECT_FLOAT_EQ(card->origin.y.value, row->origin.y.value);
  // A conversation row's card too.
  api::SpaceListing l;
  auto b = space("b", "beta", {tab("t2", "b", 1, "work")});
  b.tabs[0].panes[0].conversation_id = "c-agent";
  l.ungrouped = {b};
  use_listing(l);
  rest_on("conversation.c-agent");
  row = window->bounds_of("conversation.c-agent");
  card = window->bounds_of("agent-card.conversation.c-agent");
  ASSERT_TRUE(row && card);
  EXPECT_FLOAT_EQ(card->origin.x.value, row->origin.x.value + row->size.width.value + 8);
  EXPECT_FLOAT_EQ(card->origin.y.value, row->origin.y.value);
  EXPECT_FALSE(shown("agent-card.conversation.c-agent.file"));  // a conversation row's card names no file
}

TEST_F(AgentCard, AnyButtonPressedOnTheRowClosesItsCardAtOnce) {
  show();
  one_agent(working());
  for (auto button : {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle}) {
    SCOPED_TRACE(static_cast<int>(button));
    t.advance_clock(1s);  // out of the warm window of the last close
    rest_on("row.a");
    ASSERT_TRUE(shown("agent-card.row.a"));
    auto at = window->center_of("row.a");
    window->simulate_mouse_down(at, button);
    t.run_until_parked();
    EXPECT_FALSE(shown("agent-card.row.a"));  // gone while the button is still held
    window->simulate_mouse_up(at, button);
    t.run_until_parked();
    EXPECT_FALSE(shown("agent-card.row.a"));
    window->simulate_keystrokes("escape");  // the menu a right click opened
    t.run_until_parked();
    window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(1000), gui::px(1000)});
    t.run_until_parked();
  }
}

TEST_F(AgentCard, NoCardUnderAnOpenMenuNorWhileARowIsDragged) {
  show();
  one_agent(working());
  rest_on("row.a");
  ASSERT_TRUE(shown("agent-card.row.a"));
  // The group header's menu opens elsewhere; the card is still due but not drawn meanwhile.
  with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
    show_menu_at(s, {menu::MenuEntry::item("Something")}, w, cx, gui::Point<gui::Pixels>{gui::px(5), gui::px(5)});
  });
  window->draw();
  EXPECT_TRUE(shown("menu-row-Something"));
  EXPECT_FALSE(shown("agent-card.row.a"));
  window->simulate_keystrokes("escape");
  t.run_until_parked();
  // Nothing comes back under a pointer that has not moved since the menu opened: only leaving the
  // row and resting on it again brings its card.
  EXPECT_FALSE(shown("agent-card.row.a"));
  window->simulate_mouse_move(window->center_of("row.a") + gui::Point<gui::Pixels>{gui::px(0), gui::px(300)});
  t.run_until_parked();
  rest_on("row.a");
  EXPECT_TRUE(shown("agent-card.row.a"));

  // A drag from the row ends its card; one that ends on another row leaves none behind.
  auto from = window->center_of("row.a");
  window->simulate_drag_to(from, from + gui::Point<gui::Pixels>{gui::px(0), gui::px(200)}, false);
  t.run_until_parked();
  EXPECT_FALSE(shown("agent-card.row.a"));
  window->simulate_mouse_up(from + gui::Point<gui::Pixels>{gui::px(0), gui::px(200)});
  t.run_until_parked();
  window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(1000), gui::px(1000)});
  t.advance_clock(1s);
  t.run_until_parked();
  EXPECT_FALSE(shown("agent-card.row.a"));
  EXPECT_FALSE(due_hover_key(read()));
}

// The wheel scrolls the tree under a still pointer: the card of the row that slid away goes, and
// the row now under the pointer shows its own at once, as moving onto it would.
TEST_F(AgentCard, AWheelScrollUnderAStillPointerMovesTheCardToTheRowNowUnderIt) {
  show();
  api::SpaceListing l;
  std::vector<api::ConversationSummary> agents;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    auto c = working();
    c.id = "c-" + n;
    agents.push_back(c);
    auto a = space("a" + n, "alpha " + n, {tab("t" + n, "a" + n, 1, "work")}, api::SpaceKind::Worktree);
    a.tabs[0].panes[0].conversation_id = c.id;
    a.tabs[0].panes[0].tool = "claude";
    l.ungrouped.push_back(a);
  }
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = agents; });
  use_listing(l);
  rest_on("row.a5");
  ASSERT_TRUE(shown("agent-card.row.a5"));
  const auto a5 = *window->bounds_of("row.a5"), a6 = *window->bounds_of("row.a6");
  const auto at = window->center_of("row.a5");
  window->dispatch_scroll_at(at, gui::ScrollDelta::of_pixels(gui::px(0), a5.origin.y - a6.origin.y));
  t.run_until_parked();
  ASSERT_TRUE(shown("row.a6"));
  EXPECT_FLOAT_EQ(window->bounds_of("row.a6")->origin.y.value, a5.origin.y.value);  // the next row is under the pointer
  EXPECT_FALSE(shown("agent-card.row.a5"));
  EXPECT_TRUE(shown("agent-card.row.a6"));
  EXPECT_EQ(due_hover_key(read()), "row.a6");
}

api::InboxMessage message(std::string id, double at, std::optional<std::string> name, std::string text,
                          std::optional<std::string> tool = std::nullopt) {
  api::InboxMessage m;
  m.id = std::move(id);
  m.created_at = at;
  m.text = std::move(text);
  m.from.conversation_id = name ? std::optional<std::string>("c-" + *name) : std::nullopt;
  m.from.name = std::move(name);
  m.from.tool = std::move(tool);
  return m;
}

TEST(Timeline, MessagesFollowTheCurrentStepOldestFirst) {
  api::ConversationSummary c;
  c.steps = {{"A", true, false}, {"B", false, true}, {"C", false, false}};
  std::vector<api::InboxMessage> inbox = {message("m2", 200, "Planner", "second"),
                                          message("m1", 100, std::nullopt, std::string(120, 'x') + "\nmore"),
                                          message("m3", 300, "Planner", "", "claude")};
  auto describe = [&] {
    std::string out;
    for (const auto& e : timeline_entries(c, inbox)) {
      if (e.kind == TimelineEntry::Kind::Step) out += c.steps[e.step].text + " ";
      else if (e.kind == TimelineEntry::Kind::Message) out += std::to_string(e.position) + (e.last ? "!" : "") + e.party_name + " ";
      else out += "done";
    }
    return out;
  };
  c.activity = api::AgentActivity::Working;
  EXPECT_EQ(describe(), "B 1An agent 2Planner 3!Planner C done");
  c.activity = api::AgentActivity::Idle;  // no current step: the messages come first
  EXPECT_EQ(describe(), "1An agent 2Planner 3!Planner B C done");
  auto entries = timeline_entries(c, inbox);
  EXPECT_EQ(entries[0].excerpt, text::line_excerpt(inbox[1].text, 80));
  EXPECT_LE(entries[0].excerpt.size(), 80u + 2);  // 80 characters, the last one "…"
  EXPECT_EQ(entries[1].tool, std::optional<std::string>("claude"));  // the party's tool, from its other message
  EXPECT_EQ(entries[0].tool, std::nullopt);
}

TEST(Timeline, WheelStepsAndHeightLimit) {
  struct Case {
    float offset, delta, content, viewport;
    std::optional<float> want;
  };
  const Case cases[] = {
      {0, -54, 300, 100, 54.0f},  // three lines down
      {190, -54, 300, 100, 200.0f},  // never past the end
      {20, 54, 300, 100, 0.0f},    // never past the top
      {20, 0, 300, 100, std::nullopt},
      {0, -54, 80, 100, std::nullopt},  // nothing to scroll: the sidebar scrolls instead
  };
  for (const Case& c : cases) EXPECT_EQ(scrolled_offset(c.offset, c.delta, c.content, c.viewport), c.want);
  EXPECT_EQ(timeline_max_height(61, false), 0);
  EXPECT_EQ(timeline_max_height(94, true), 0);
  EXPECT_EQ(timeline_max_height(400, true), 400 - 16 - 45 - 33);
}

TEST_F(AgentCard, TheWheelScrollsALongTimelineBetweenItsFades) {
  show();
  api::ConversationSummary c;
  c.id = "c-agent";
  c.title = "Long plan";
  c.activity = api::AgentActivity::Working;
  for (int i = 0; i < 60; ++i) c.steps.push_back({"Step " + std::to_string(i), false, i == 0});
  auto a = space("a", "alpha", {tab("t1", "a", 1, "work")});
  a.tabs[0].panes[0].conversation_id = "c-agent";
  api::SpaceListing l;
  l.ungrouped = {a};
  api::InboxEntry entry;
  entry.id = "e1";
  entry.conversation_id = "c-agent";
  entry.messages = {message("m1", 100, "Planner", "Please rebase first")};
  inbox::state(t.app()).store.store({entry}, {});
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {c}; });
  use_listing(l);
  window->simulate_hover("conversation.c-agent");
  t.advance_clock(500ms);
  t.run_until_parked();
  ASSERT_TRUE(shown("agent-card.conversation.c-agent"));
  window->draw();  // the probes measured the timeline
  EXPECT_EQ(text("agent-card.conversation.c-agent.message.1.text"), no_spaces("Planner: Please rebase first"));
  EXPECT_TRUE(shown("agent-card.conversation.c-agent.fade-bottom"));
  EXPECT_FALSE(shown("agent-card.conversation.c-agent.fade-top"));
  auto viewport = window->bounds_of("agent-card.conversation.c-agent.viewport");
  ASSERT_TRUE(viewport);
  EXPECT_LT(viewport->size.height.value, 60 * 16.0f);  // kept inside the window

  // Shift turns the wheel sideways: the card leaves it alone.
  window->window().dispatch_input(gui::ScrollWheelEvent{window->center_of("conversation.c-agent"), gui::ScrollDelta::of_lines(0, -2),
                                                        gui::Modifiers{false, false, true, false, false}, gui::TouchPhase::Moved});
  t.run_until_parked();
  EXPECT_FLOAT_EQ(read().agent_card.scroll_offset, 0.0f);
  window->simulate_scroll("conversation.c-agent", gui::ScrollDelta::of_lines(0, -2));
  t.run_until_parked();
  EXPECT_FLOAT_EQ(read().agent_card.scroll_offset, 36.0f);  // 18 px a line
  EXPECT_TRUE(shown("agent-card.conversation.c-agent.fade-top"));
  window->simulate_scroll("conversation.c-agent", gui::ScrollDelta::of_lines(0, -10000));
  t.run_until_parked();
  window->draw();
  const auto& m = *read().agent_card.metrics;
  EXPECT_FLOAT_EQ(read().agent_card.scroll_offset, m.content_height - m.viewport_height);
  EXPECT_FALSE(shown("agent-card.conversation.c-agent.fade-bottom"));
  inbox::state(t.app()).store.store({}, {});
}

// The hub may name a recipient by its pane alone: the agent's row for that pane, whether its tab
// or one pane of a split tab, shows the waiting messages.
TEST_F(AgentCard, AnAgentRowShowsTheMessagesOfTheEntryThatNamesItsPane) {
  show();
  auto a = space("a", "alpha", {tab("t1", "a", 1, "one"), tab("t2", "a", 2, "split", 2)});
  a.tabs[0].panes[0].conversation_id = "c-one";
  a.tabs[1].panes[1].conversation_id = "c-two";
  api::SpaceListing l;
  l.ungrouped = {a};
  api::ConversationSummary one = working(), two = working();
  one.id = "c-one";
  two.id = "c-two";
  auto by_pane = [](const std::string& id, const std::string& pane, std::size_t count) {
    api::InboxEntry e;
    e.id = id;
    e.kind = "agent";
    e.pane_id = pane;
    for (std::size_t i = 0; i < count; ++i) e.messages.push_back(message("m" + std::to_string(i), 100, "Planner", "rebase"));
    return e;
  };
  inbox::state(t.app()).store.store({by_pane("e1", "t1-p1", 1), by_pane("e2", "t2-p2", 2)}, {});
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {one, two}; });
  use_listing(l);
  EXPECT_TRUE(shown("inbox-indicator-row-c-one"));
  window->simulate_click("caret.tab.t2");  // the split tab unfolds its panes
  t.run_until_parked();
  ASSERT_TRUE(shown("conversation.c-two"));
  EXPECT_TRUE(shown("inbox-indicator-row-c-two"));
  inbox::state(t.app()).store.store({}, {});
}

}  // namespace
