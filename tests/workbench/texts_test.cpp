/*
 * Checks how the choices for a new agent or chat tab are built from a provider catalog, how a
 * decision is made from them, and what request body and hand-over text follow. The tests feed
 * agent_choices output into choose_agent, so the first test's ordering also underlies the second's
 * cases.
 */
#include <gtest/gtest.h>

#include "json/json.h"
#include "views/workbench/texts.h"

using namespace views::workbench;
using api::NewTabKind;

namespace {

api::AgentOptionsCatalog catalog(const std::string& json) {
  // A parse failure is reported with the JSON text, then an empty catalog is returned, so the
  // optional is never dereferenced while empty.
  auto c = api::AgentOptionsCatalog::from_json(json);
  EXPECT_TRUE(c) << json;
  return c ? *c : api::AgentOptionsCatalog{};
}

// gemini is unavailable and codex, the default, has no chat entry, so agent choices are codex,
// claude, amp and chat choices only claude, amp.
const char* kProviders = R"({"defaultTool":"codex","providers":[
  {"tool":"claude","name":"Claude","available":true,"chat":{"modes":[]}},
  {"tool":"gemini","name":"Gemini","available":false,"chat":{"modes":[]}},
  {"tool":"codex","name":"Codex","available":true},
  {"tool":"amp","name":"Amp","available":true,"chat":{"modes":[]}}]})";

TEST(NewAgentTabs, ChoicesPutTheDefaultFirstAndKeepOnlyWhatCanRun) {
  auto all = agent_choices(catalog(kProviders), NewTabKind::Agent);
  EXPECT_EQ(all, (std::vector<AgentChoice>{{"codex", "Codex", true}, {"claude", "Claude", false}, {"amp", "Amp", false}}));
  auto chat = agent_choices(catalog(kProviders), NewTabKind::Chat);
  EXPECT_EQ(chat, (std::vector<AgentChoice>{{"claude", "Claude", false}, {"amp", "Amp", false}}));
}

TEST(NewAgentTabs, WhatToStart) {
  auto all = agent_choices(catalog(kProviders), NewTabKind::Agent);
  auto chat = agent_choices(catalog(kProviders), NewTabKind::Chat);
  // A seat is expected only for a chat whose choices lack the default: the first choice, claude,
  // is then named. The menu needs both ask and more than one choice.
  struct Case {
    std::vector<AgentChoice> choices;
    NewTabKind kind;
    bool ask, menu;
    std::optional<std::string> seat;
  } cases[] = {
      {all, NewTabKind::Agent, true, true, std::nullopt},
      {all, NewTabKind::Agent, false, false, std::nullopt},
      {{all[0]}, NewTabKind::Agent, true, false, std::nullopt},  // one provider: no menu
      {chat, NewTabKind::Chat, false, false, "claude"},           // the default offers no chat
      {all, NewTabKind::Chat, false, false, std::nullopt},        // a default among them
      {{}, NewTabKind::Chat, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    AgentDecision d = choose_agent(c.choices, c.kind, c.ask);
    EXPECT_EQ(d.open_menu, c.menu);
    EXPECT_EQ(d.seat, c.seat);
  }
  // A given seat outweighs the kind: Shell with claude still yields an agent body.
  EXPECT_EQ(json::to_text(create_tab_body(NewTabKind::Shell, "claude")), R"({"kind":"agent","agent":{"seat":"claude"}})");
  EXPECT_EQ(json::to_text(create_tab_body(NewTabKind::Shell, std::nullopt)), R"({"kind":"shell"})");
}

TEST(NewAgentTabs, ContinueBrief) {
  api::ConversationSummary c;
  c.id = "c-9";
  c.title = "Rate limits";
  c.summary = "";
  // The empty summary and the absent steps and files leave no heading behind.
  EXPECT_EQ(continue_brief(c),
            "Continue the work of an earlier conversation (c-9), whose context window filled up.\n"
            "Title: Rate limits\n"
            "Check the current state of the code, then carry on from the first unfinished step.");

  c.summary = "Half the endpoints done";
  c.steps = {{"Add the limiter", true, false}, {"Test it", false, true}};
  // Only the last 20 paths are listed: of 25, f1 to f5 drop out and f6 comes first.
  for (int i = 1; i <= 25; ++i) c.written_paths.push_back("f" + std::to_string(i));
  std::string brief = continue_brief(c);
  EXPECT_NE(brief.find("\nWhere it stood: Half the endpoints done\nIts steps:\n- [x] Add the limiter\n- [ ] Test it\nFiles it wrote:\n- f6\n"),
            std::string::npos)
      << brief;
  EXPECT_EQ(brief.find("- f5\n"), std::string::npos);
  EXPECT_NE(brief.find("- f25\nCheck the current state"), std::string::npos);
}

}  // namespace
