// The agent card: the file label's cuts, and the card of a hovered agent row from its record.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/tree_agent_card.h"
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

class AgentCard : public TreeTest {};

TEST_F(AgentCard, RestingOnAnAgentRowShowsItsCardWithWhatIsLeftToDo) {
  show();
  api::ConversationSummary c;
  c.id = "c-agent";
  c.title = "Fix the login redirect";
  c.activity = api::AgentActivity::Working;
  c.steps = {{"Read the handler", true, false}, {"Change the redirect", false, true}, {"Run the tests", false, false}};
  auto a = space("a", "alpha", {tab("t1", "a", 1, "work")});
  a.tabs[0].panes[0].conversation_id = "c-agent";
  a.git = api::GitInfo{"fix/login", "web", true, false, std::nullopt};
  api::SpaceListing l;
  l.ungrouped = {a};
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.conversations = {c}; });
  use_listing(l);
  window->simulate_hover("tab.t1");
  EXPECT_FALSE(shown("agent-card.tab.t1"));
  t.advance_clock(500ms);
  t.run_until_parked();
  ASSERT_TRUE(shown("agent-card.tab.t1"));
  // (the row's own name and branch lie under the card's edge and mix into its text, so only the
  // ends of the title are asked for)
  std::string title = text("agent-card.tab.t1.title");
  EXPECT_NE(title.find("Fix"), std::string::npos) << title;
  EXPECT_NE(title.find("redirect"), std::string::npos) << title;
  EXPECT_TRUE(shown("agent-card.tab.t1.step.1"));
  EXPECT_TRUE(shown("agent-card.tab.t1.step.2"));
  EXPECT_FALSE(shown("agent-card.tab.t1.step.0"));  // done steps are counted, not listed
  EXPECT_EQ(text("agent-card.tab.t1.done"), no_spaces("1 done"));
  EXPECT_EQ(text("agent-card.tab.t1.file"), no_spaces("fix/login · ~/alpha"));  // the hub's home is /home/demo
  // A record change shows at the next frame.
  with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
    s.conversations[0].steps[1].done = true;
    cx.notify();
  });
  EXPECT_FALSE(shown("agent-card.tab.t1.step.1"));
  EXPECT_EQ(text("agent-card.tab.t1.done"), no_spaces("2 done"));
  // A press on the row closes it at once.
  window->simulate_mouse_down(window->center_of("tab.t1"));
  t.run_until_parked();
  EXPECT_FALSE(shown("agent-card.tab.t1"));
}

}  // namespace
