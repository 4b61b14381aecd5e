/*
 * Checks how picked options become the JSON answers to a chat's questions, how a cost turns into a
 * label, and which finished assistant messages count as blank.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "json/json.h"
#include "state/chat/answers.h"

namespace {
api::ChatQuestion q(std::string text, bool multi) {
  api::ChatQuestion c;
  c.question = std::move(text);
  c.multi_select = multi;
  return c;
}
}  // namespace

TEST(ChatAnswers, QuestionAnswers) {
  std::vector<api::ChatQuestion> qs = {q("Which?", false), q("Tags?", true), q("Two?", false), q("Which?", true)};
  EXPECT_EQ(json::to_text(chat::question_answers(qs, {})), R"({"Which?":[],"Tags?":[],"Two?":""})")
      << "nothing chosen; a repeated text keeps its first place with the later value";
  // Multi-select answers keep the order picked, so "b" stays before "a", while single-select
  // "Two?" takes only the first of its two picks. "Which?" gives an array because its later,
  // multi-select entry decides the form.
  chat::QuestionChoices picked = {{"Tags?", {"b", "a"}}, {"Two?", {"x", "y"}}, {"Which?", {"m"}}};
  EXPECT_EQ(json::to_text(chat::question_answers(qs, picked)), R"({"Which?":["m"],"Tags?":["b","a"],"Two?":"x"})");
}

TEST(ChatAnswers, CostLabelsAndBlankReplies) {
  // 0.004 would round to $0.00, hence the "<" form. NaN needs its own case because it compares
  // false with every number, so a plain "zero or less" check would let it through.
  const std::pair<std::optional<double>, std::optional<std::string>> costs[] = {
      {0.004, "<$0.01"}, {0.01, "$0.01"}, {12.5, "$12.50"}, {0.0, std::nullopt}, {-1.0, std::nullopt},
      {std::nullopt, std::nullopt}, {std::nan(""), std::nullopt}};
  for (auto [cost, label] : costs) EXPECT_EQ(chat::cost_label(cost), label);

  api::ChatMessage m;
  m.role = api::ChatRole::Assistant;
  m.done = true;
  m.cost_usd = 0;
  m.usage = api::ChatUsage{};
  m.usage->output_tokens = 0;
  EXPECT_TRUE(chat::is_blank_reply(m));
  // Changes one field on a fresh copy of the blank message, so each false below is down to that
  // field alone.
  auto with = [&](auto f) {
    api::ChatMessage c = m;
    f(c);
    return chat::is_blank_reply(c);
  };
  EXPECT_FALSE(with([](api::ChatMessage& c) { c.usage->output_tokens = 5; }));
  EXPECT_FALSE(with([](api::ChatMessage& c) { c.cost_usd = 0.003; }));
  EXPECT_FALSE(with([](api::ChatMessage& c) { c.error = "failed"; }));
  EXPECT_FALSE(with([](api::ChatMessage& c) { c.done = false; }));
  EXPECT_FALSE(with([](api::ChatMessage& c) { c.role = api::ChatRole::User; }));
}
