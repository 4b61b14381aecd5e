/*
 * Checks how the agent records are read from JSON, as an object with named keys or as an array
 * with fields in a fixed order, and which error text a bad input gives. The context and its nested
 * records fill in what is left out, while the resumed record demands all its fields. The tables
 * hold accepted and refused texts, and separate comparisons pin the values read, since a row
 * marked "ok" doesn't state them. The last test covers the values derived for display, such as
 * names and the context share.
 */
#include "api/records/agent_context.h"

#include <cmath>

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(AgentContext, EmptyReadsAsDefaults) {
  // An empty array is as good as an empty object here: each position that is missing takes its
  // field's default.
  for (const char* text : {"{}", "[]"}) {
    auto c = AgentContext::from_json(text);
    ASSERT_TRUE(c) << text << ": " << c.error().message;
    EXPECT_EQ(*c, AgentContext{}) << text;
    EXPECT_EQ(c->limits, Limits{});
  }
}

TEST(AgentContext, FullObject) {
  auto c = AgentContext::from_json(R"({"conversationId": "c1", "tool": "claude", "seat": "work",
      "agentLauncher": "seats", "plan": "max", "account": {"email": "a@b.c"}, "model": {"id": "m"},
      "effort": "high", "context": {"usedTokens": 50000, "windowSize": 200000},
      "limits": {"fiveHour": {"usedPercent": 12.5, "resetsAt": 1700000000.5}, "weekly": {}},
      "costUsd": 3, "tokens": {"input": 1200, "output": 35.5}, "cwd": "/p", "reportedAt": 17,
      "historySeat": "home", "pendingSeat": null, "options": {"model": "m2"},
      "optimizations": {"memory": true, "rtk": "x", "corvexFirst": null}})");
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->seat, "work");
  EXPECT_EQ(c->account->email, "a@b.c");
  EXPECT_EQ(c->model->display_name(), "m");
  // Derived from the tokens on request, 50000 / 200000 = 25 %; the next check shows that the
  // stored percentage stays unset.
  EXPECT_EQ(c->context->shown_percent(), 25.0);
  EXPECT_EQ(c->context->used_percent, std::nullopt);
  EXPECT_EQ(c->limits.five_hour, (LimitWindow{12.5, 1700000000.5}));
  // An empty window is present with 0 % used and no reset time, which differs from an absent or
  // null window.
  EXPECT_EQ(c->limits.weekly, (LimitWindow{0, std::nullopt}));
  EXPECT_EQ(c->cost_usd, 3.0);
  // Integers and fractions both read as numbers, and the two cache counts that the text leaves out
  // become 0.
  EXPECT_EQ(c->tokens, (AgentTokens{1200, 35.5, 0, 0}));
  EXPECT_EQ(c->reported_at, 17.0);
  EXPECT_EQ(c->pending_seat, std::nullopt);
  EXPECT_EQ(c->options->model, "m2");
  // A null "corvexFirst" and the last field, absent from the text, both end up unset.
  EXPECT_EQ(c->optimizations, (LaunchOptimizations{true, "x", std::nullopt, std::nullopt}));
}

TEST(AgentContext, Cases) {
  // Null is accepted only where a field is optional: "account" and "fiveHour" take it, while
  // "conversationId", "limits", "usedPercent" and "memory" may be left out but not null. In the
  // long arrays "limits" is the tenth of eighteen positions, so {} stands there among the nulls; a
  // nineteenth entry fails as trailing characters. Repeated keys fail at the top level and inside
  // nested records alike.
  records_test::expect_cases(
      {
          {R"({"limits": {}})", "ok"},
          {R"({"limits": null})", "invalid type: null, expected struct Limits"},
          {R"({"account": null})", "ok"},
          {R"({"account": {}})", "ok"},
          {R"({"costUsd": "3"})", "invalid type: string \"3\", expected f64"},
          {R"({"seat": "a", "seat": "b"})", "duplicate field `seat`"},
          {R"({"account": {"email": "a", "email": "b"}})", "duplicate field `email`"},
          {R"({"conversationId": null})", "invalid type: null, expected a string"},
          {R"({"tool": 3})", "invalid type: integer `3`, expected a string"},
          {R"({"limits": {"weekly": {"usedPercent": null}}})", "invalid type: null, expected f64"},
          {R"({"limits": {"fiveHour": null, "weekly": {"usedPercent": 1}}})", "ok"},
          {R"({"context": {"usedPercent": 120}})", "ok"},
          {R"([null, null, null])", "invalid type: null, expected a string"},
          {R"(["c", "t", "s", null, null, null, null, null, null, {}, null, null, null, null, null, null, null, null])", "ok"},
          {R"(["c", "t", "s", null, null, null, null, null, null, {}, null, null, null, null, null, null, null, null, null])",
           "trailing characters"},
          {R"({"optimizations": {"memory": null}})", "invalid type: null, expected a boolean"},
          {R"({} [])", "trailing characters"},
      },
      [](std::string_view t) { return AgentContext::from_json(t); });
  // The table only shows that this text is accepted; here a null window is seen to stay unset
  // without disturbing the one beside it.
  auto weekly = AgentContext::from_json(R"({"limits": {"fiveHour": null, "weekly": {"usedPercent": 1}}})");
  ASSERT_TRUE(weekly);
  EXPECT_EQ(weekly->limits.five_hour, std::nullopt);
  EXPECT_EQ(weekly->limits.weekly, (LimitWindow{1, std::nullopt}));
}

// The optional records of an agent's context: null and an absent key give none; a misspelt null or
// a value of the wrong kind fails inside the record's own reader.
TEST(AgentContext, OptionalRecords) {
  for (const char* key : {"tokens", "context", "options", "account", "model"}) {
    std::string k(key);
    auto absent = AgentContext::from_json("{}");
    // For "tokens" this builds {"tokens": null}; the raw string pieces supply the quotes and
    // braces around the key.
    auto null = AgentContext::from_json(R"({")" + k + R"(": null})");
    auto empty = AgentContext::from_json(R"({")" + k + R"(": {}})");
    ASSERT_TRUE(absent && null && empty) << key;
    EXPECT_EQ(*absent, *null) << key;
    // An empty object creates a record full of defaults, so it must not compare equal to having no
    // record.
    EXPECT_FALSE(*empty == *null) << key;
    // Here a wrong character follows "nul", while in the next check the text ends after "n"; the
    // two failures keep different messages.
    EXPECT_EQ(error_of(AgentContext::from_json(R"({")" + k + R"(": nul})")), "expected ident") << key;
    EXPECT_EQ(error_of(AgentContext::from_json(R"({")" + k + R"(": n)")), "EOF while parsing a value") << key;
  }
  EXPECT_EQ(error_of(AgentContext::from_json(R"({"tokens": "many"})")),
            "invalid type: string \"many\", expected struct AgentTokens");
  EXPECT_EQ(AgentContext::from_json(R"({"tokens": {}})")->tokens, AgentTokens{});
}

// The nested records read on their own by the same rules: every field may be left out.
TEST(AgentContextParts, ReadOnTheirOwn) {
  auto limit = [](std::string_view t) { return LimitWindow::from_json(t); };
  // By position a window is the used percentage, then the reset time, so a third number is
  // trailing. The percentage refuses null because it falls back to 0 instead of being unset; the
  // reset time accepts it.
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"([])", "ok"},
          {R"([12.5, 1700000000.25])", "ok"},
          {R"({"usedPercent": null})", "invalid type: null, expected f64"},
          {R"({"resetsAt": null, "usedPercent": 3})", "ok"},
          {R"({"resetsAt": "soon"})", "invalid type: string \"soon\", expected f64"},
          {R"([1, 2, 3])", "trailing characters"},
      },
      limit);
  EXPECT_EQ(*LimitWindow::from_json(R"({"usedPercent": 3})"), (LimitWindow{3, std::nullopt}));
  // The five-hour window comes first: null leaves it unset, while {} gives a weekly window with
  // defaults.
  EXPECT_EQ(*Limits::from_json(R"([null, {}])"), (Limits{std::nullopt, LimitWindow{}}));
  EXPECT_EQ(error_of(Limits::from_json(R"({"weekly": 5})")), "invalid type: integer `5`, expected struct LimitWindow");
  EXPECT_EQ(*Account::from_json("[]"), Account{});
  EXPECT_EQ(error_of(Account::from_json(R"({"email": 1})")), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(*ModelInfo::from_json(R"(["m", null])"), (ModelInfo{"m", std::nullopt}));
  EXPECT_EQ(error_of(ModelInfo::from_json(R"(["m", "M", 3])")), "trailing characters");
  EXPECT_EQ(*LaunchChoice::from_json(R"({"model": null, "effort": "high"})"), (LaunchChoice{std::nullopt, "high"}));
  EXPECT_EQ(error_of(ContextUsage::from_json(R"({"usedPercent": "5"})")), "invalid type: string \"5\", expected f64");
  // The positions are percentage, used tokens and window size; the array may stop early, which
  // leaves the window size unset.
  EXPECT_EQ(*ContextUsage::from_json("[null, 5]"), (ContextUsage{std::nullopt, 5.0, std::nullopt}));
}

TEST(AgentTokens, Cases) {
  // The four counts are plain numbers with 0 as their default, so a key may be missing but not
  // null, and a fifth array entry is too many.
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"([])", "ok"},
          {R"([1200, 35])", "ok"},
          {R"({"input": null})", "invalid type: null, expected f64"},
          {R"({"output": "5"})", "invalid type: string \"5\", expected f64"},
          {R"({"input": 1, "input": 2})", "duplicate field `input`"},
          {R"([1, 2, 3, 4, 5])", "trailing characters"},
      },
      [](std::string_view t) { return AgentTokens::from_json(t); });
  EXPECT_EQ(*AgentTokens::from_json(R"({"input": 1200, "output": 35.5})"), (AgentTokens{1200, 35.5, 0, 0}));
  EXPECT_EQ(*AgentTokens::from_json(R"([1200, 35])"), (AgentTokens{1200, 35, 0, 0}));
  // The unknown key "x" is skipped, and the counts not named stay 0.
  EXPECT_EQ(*AgentTokens::from_json(R"({"cacheRead": 1, "cacheWrite": 2, "x": 3})"), (AgentTokens{0, 0, 1, 2}));
}

TEST(AgentResumed, Cases) {
  // This record is read from a parsed value, not from text, so the wrapper parses first and passes
  // a syntax error on in the same result type.
  auto read = [](std::string_view text) -> corvex::Result<AgentResumed> {
    auto parsed = json::parse(text);
    if (!parsed) return corvex::Error(parsed.error().message);
    return AgentResumed::from_value(*parsed);
  };
  // No field has a default here: an empty object is refused with the first field's name, and a
  // two-entry array with its length, where the context's reader would accept a short one.
  records_test::expect_cases(
      {
          {R"({"conversationId": "c", "tabId": "t", "spaceId": "s"})", "ok"},
          {R"({"conversationId": "c", "tabId": "t"})", "missing field `spaceId`"},
          {R"({})", "missing field `conversationId`"},
          {R"(["c", "t", "s"])", "ok"},
          {R"(["c", "t"])", "invalid length 2, expected struct AgentResumed with 3 elements"},
          {R"({"conversationId": null, "tabId": "t", "spaceId": "s"})", "invalid type: null, expected a string"},
          {R"("c")", "invalid type: string \"c\", expected struct AgentResumed"},
      },
      read);
  // Array entries go by position (conversation, tab, space), while object keys may come in any
  // order.
  EXPECT_EQ(*read(R"(["c", "t", "s"])"), *read(R"({"spaceId": "s", "tabId": "t", "conversationId": "c"})"));
}

TEST(AgentContextViews, AccountModelAndContextShares) {
  // The e-mail wins over the name, and the name over the fallback passed in. An empty string
  // counts as missing, so {"", "Ada"} shows "Ada".
  EXPECT_EQ((Account{"", "Ada", std::nullopt}).display_name("seat1"), "Ada");
  EXPECT_EQ((Account{"a@b.c", "Ada", std::nullopt}).display_name("seat1"), "a@b.c");
  EXPECT_EQ((Account{std::nullopt, "", std::nullopt}).display_name("seat1"), "seat1");
  EXPECT_EQ((ModelInfo{"id", "Name"}).display_name(), "Name");
  EXPECT_EQ((ModelInfo{}).display_name(), "");
  struct Row {
    ContextUsage usage;
    std::optional<double> expect;
  };
  // A stored percentage is clamped to 0..100, so 120 gives 100 and -5 gives 0, and NaN becomes 0.
  // Without one the share comes from the tokens, and a window size that is zero or unset gives no
  // share instead of a division by zero.
  for (const Row& row : {Row{{120.0, {}, {}}, 100.0}, Row{{-5.0, {}, {}}, 0.0}, Row{{std::nan(""), {}, {}}, 0.0},
                         Row{{{}, 50000.0, 200000.0}, 25.0}, Row{{{}, 50000.0, 0.0}, std::nullopt},
                         Row{{{}, 50000.0, {}}, std::nullopt}, Row{{}, std::nullopt}}) {
    EXPECT_EQ(row.usage.shown_percent(), row.expect);
  }
}

}  // namespace
