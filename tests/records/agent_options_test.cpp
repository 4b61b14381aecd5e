/*
 * Checks how the agent options catalog and its nested records are read from JSON text: which keys
 * may be left out, what they then become, and the exact message for a bad value. A record may come
 * as an object keyed by name or as an array in field order, and the cases mix both forms.
 * Provider, chat and model records are reached through AgentOptionsCatalog::from_json, so a fault
 * deep in a provider must come out of the outermost call.
 */
#include "api/records/agent_options.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(AgentOptionsCatalog, EmptyObject) {
  auto c = AgentOptionsCatalog::from_json("{}");
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_TRUE(c->providers.empty() && c->seats.empty());
  EXPECT_EQ(c->default_tool, "");
  EXPECT_EQ(c->default_seat, std::nullopt);
  EXPECT_EQ(c->caveman.state, CavemanSetting::State::NotStated);
  EXPECT_FALSE(c->caveman.stated());
  // An empty array leaves out the same fields as an empty object, so both must give equal
  // catalogs.
  EXPECT_EQ(*AgentOptionsCatalog::from_json("[]"), *c);
}

TEST(AgentOptionsCatalog, CavemanHasThreeStates) {
  struct Row {
    const char* text;
    CavemanSetting expect;
    const char* label;
  };
  // Absent and null differ in state yet share the label Off, which is why state and label are
  // checked apart. An unknown level such as something is kept as Level with its text, while its
  // label falls back to Off. In the array row the fifth value is the caveman setting: its null
  // gives Off, whereas the shorter [] leaves it NotStated.
  for (const Row& row : std::vector<Row>{
           {R"({})", {CavemanSetting::State::NotStated, ""}, "Off"},
           {R"({"caveman": null})", {CavemanSetting::State::Off, ""}, "Off"},
           {R"({"caveman": "ultracave"})", {CavemanSetting::State::Level, "ultracave"}, "Ultracave"},
           {R"({"caveman": "caveman"})", {CavemanSetting::State::Level, "caveman"}, "Caveman"},
           {R"({"caveman": "something"})", {CavemanSetting::State::Level, "something"}, "Off"},
           {R"([[], [], "", null, null])", {CavemanSetting::State::Off, ""}, "Off"},
       }) {
    auto c = AgentOptionsCatalog::from_json(row.text);
    ASSERT_TRUE(c) << row.text << ": " << c.error().message;
    EXPECT_EQ(c->caveman, row.expect) << row.text;
    EXPECT_EQ(c->caveman.label(), row.label) << row.text;
  }
  EXPECT_EQ(error_of(AgentOptionsCatalog::from_json(R"({"caveman": 5})")),
            "invalid type: integer `5`, expected a string");
}

TEST(AgentOptionsCatalog, Cases) {
  // Pairs a JSON text with its outcome, either ok or the full error message. An optional field
  // such as chat takes null, but a defaulted one such as efforts may be left out and still rejects
  // null. Arrays may stop early, so a seat of two values reads, while a seventh value is one past
  // its six fields and gives trailing characters.
  records_test::expect_cases(
      {
          {R"({"providers": [{"tool": "claude", "name": "Claude"}]})", "ok"},
          {R"({"providers": [{"available": null}]})", "invalid type: null, expected a boolean"},
          {R"({"providers": [{"available": "yes"}]})", "invalid type: string \"yes\", expected a boolean"},
          {R"({"providers": [{"efforts": null}]})", "invalid type: null, expected a sequence"},
          {R"({"providers": [{"efforts": {}}]})", "invalid type: map, expected a sequence"},
          {R"({"providers": [{"tool": 1}]})", "invalid type: integer `1`, expected a string"},
          {R"({"providers": [{"chat": "yes"}]})", "invalid type: string \"yes\", expected struct ChatOffer"},
          {R"({"providers": [{"chat": null}, {"chat": {}}, {"modelInput": "free"}, {"modelInput": null}]})", "ok"},
          {R"({"providers": [{"chat": {"modes": null}}]})", "invalid type: null, expected a sequence"},
          {R"({"defaultSeat": null, "defaultTool": "nobody"})", "ok"},
          {R"({"providers": null})", "invalid type: null, expected a sequence"},
          {R"({"seats": [["codex", "work"]]})", "ok"},
          {R"({"seats": [["codex", "work", null, null, null, null, null]]})", "trailing characters"},
          {R"({"defaultTool": "a", "defaultTool": "b"})", "duplicate field `defaultTool`"},
          {R"([[], [], "", null, null, null])", "trailing characters"},
      },
      [](std::string_view t) { return AgentOptionsCatalog::from_json(t); });
}

TEST(AgentProviderOption, Defaults) {
  auto c = AgentOptionsCatalog::from_json(R"({"providers": [{"tool": "claude", "name": "Claude", "ModelInput": "free"},
      {"chat": {}, "models": [{"id": "m", "label": "M"}, {}], "efforts": ["low"], "modelInput": "free"}]})");
  ASSERT_TRUE(c) << c.error().message;
  const AgentProviderOption& p = c->providers[0];
  EXPECT_EQ(p.tool, "claude");
  EXPECT_FALSE(p.available);
  EXPECT_TRUE(p.models.empty() && p.efforts.empty());
  // The first provider spells ModelInput with a capital M, which matches no key and is ignored, so
  // model_input stays empty.
  EXPECT_FALSE(p.chat || p.model_input);
  const AgentProviderOption& q = c->providers[1];
  // An empty chat object still counts as an offer, filled with defaults; the first provider,
  // without a chat key, holds none.
  EXPECT_EQ(q.chat, ChatOffer{});
  EXPECT_EQ(q.models[1], AgentModelOption{});
  EXPECT_EQ(q.model_input, "free");
}

TEST(ChatPermissionModeOption, Cases) {
  records_test::expect_cases(
      {
          {R"({"id": "plan", "label": "Plan"})", "ok"},
          {R"({"hint": null})", "invalid type: null, expected a string"},
          {R"(["a", "b", "c"])", "ok"},
          {R"(["a", "b", "c", "d"])", "trailing characters"},
          {R"(5)", "invalid type: integer `5`, expected struct ChatPermissionModeOption"},
      },
      [](std::string_view t) { return ChatPermissionModeOption::from_json(t); });
  EXPECT_EQ(ChatPermissionModeOption::from_json(R"({"id": "plan", "label": "Plan"})")->hint, "");
}

TEST(SeatAccount, ReadsAndLists) {
  auto s = SeatAccount::from_json(R"(["codex", "work"])");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (SeatAccount{"codex", "work", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  auto list = SeatAccount::list_from_json(R"([{"tool": "claude", "seat": "home", "email": "a@b.c", "plan": "pro"}, {}])");
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].plan, "pro");
  // One bad element fails the whole list, and the message does not say which element it was.
  EXPECT_EQ(error_of(SeatAccount::list_from_json(R"([{}, {"seat": null}])")), "invalid type: null, expected a string");
  EXPECT_EQ(error_of(SeatAccount::from_json("true")), "invalid type: boolean `true`, expected struct SeatAccount");
}

}  // namespace
