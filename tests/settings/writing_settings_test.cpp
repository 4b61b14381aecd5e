// The writing assistant's rules: labels, seat choices, key states, what each change sends, the
// usage figures and the block editor's request.
#include "state/settings/writing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"

namespace {

using api::WritingBilling;
using api::WritingProvider;
using api::WritingStatus;

// Parses a host reply through `from_json`. A parse failure is recorded with the parser's message
// but does not stop the test: the caller gets a default status, so later expectations may fail as
// well and the first message is the one to read.
WritingStatus status_of(const char* text) {
  auto s = WritingStatus::from_json(text);
  EXPECT_TRUE(s) << s.error().message;
  return s ? *s : WritingStatus{};
}

// Patches are compared as serialized text, so the expectations also pin down the order of keys,
// the form of numbers and whether an empty value goes out as null or as "".
std::string text_of(const json::Value& v) { return json::to_text(v); }

TEST(WritingLabels, BillingAndPrivacy) {
  struct Case {
    WritingBilling billing;
    double cost;
    const char* text;
  };
  // API costs take four decimal places below one dollar and two from there on. The unrounded value
  // decides: 0.99999 is under 1, so it prints as 1.0000 and not 1.00. Negative and NaN costs still
  // give a text, and the other two billings ignore the cost of 3.
  for (const Case& c : std::vector<Case>{{WritingBilling::Api, 0.99999, "US$ 1.0000"},
                                         {WritingBilling::Api, 1, "US$ 1.00"},
                                         {WritingBilling::Api, 0, "US$ 0.0000"},
                                         {WritingBilling::Api, 0.00031, "US$ 0.0003"},
                                         {WritingBilling::Api, 1.5, "US$ 1.50"},
                                         {WritingBilling::Api, -0.25, "US$ -0.2500"},
                                         {WritingBilling::Api, std::nan(""), "US$ nan"},
                                         {WritingBilling::Subscription, 3, "subscription"},
                                         {WritingBilling::Local, 3, "free, local"}})
    EXPECT_EQ(api::billing_label(c.billing, c.cost), c.text) << c.cost;

  // The second argument goes into the sentence as given: the seat for the agent route, the model
  // for the other three.
  EXPECT_EQ(writing::privacy_note(WritingProvider::Agent, "claude"),
            "Sent through your agent CLI (claude) to its provider, on your own subscription.");
  EXPECT_EQ(writing::privacy_note(WritingProvider::Anthropic, "claude-haiku"),
            "Sent to Anthropic's API (claude-haiku), billed to your key.");
  EXPECT_EQ(writing::privacy_note(WritingProvider::Openai, "gpt"), "Sent to OpenAI's API (gpt), billed to your key.");
  EXPECT_EQ(writing::privacy_note(WritingProvider::Ollama, "qwen"), "Runs on this machine with qwen: nothing leaves it.");
}

TEST(WritingLabels, SeatsAndClaudeChoices) {
  // The colon alone makes it a seat, so an empty name after it leaves the label ending in a space.
  EXPECT_EQ(writing::seat_label("claude:"), "Claude Code · seat ");
  // Tool names match by exact case; one that is not recognised is shown as it came.
  EXPECT_EQ(writing::seat_label("Claude"), "Claude");
  EXPECT_TRUE(writing::is_claude_seat("claude"));
  EXPECT_TRUE(writing::is_claude_seat("claude:work"));
  EXPECT_FALSE(writing::is_claude_seat("codex"));
  EXPECT_FALSE(writing::is_claude_seat("Claude"));
  // Guards against a plain prefix test: the whole part before the colon must be "claude".
  EXPECT_FALSE(writing::is_claude_seat("claudex:a"));
  // Nothing set and no agent record: the bare seat.
  EXPECT_EQ(writing::provider_label(status_of(R"({"settings":{"provider":"agent"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]}})")), "claude");
}

TEST(WritingSeatChoices, DefaultToolsSeatsAndTheStoredSeat) {
  using C = writing::SeatChoice;
  // No agent record: the host default names "claude"; the stored seat is offered as well.
  EXPECT_EQ(writing::seat_choices(status_of(R"({"settings":{"provider":"agent"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]}})")),
            (std::vector<C>{{"", "Host default (Claude Code)"}}));
  // With no agent record to list it, the stored seat still follows the default entry, so the
  // current choice can be shown.
  EXPECT_EQ(writing::seat_choices(status_of(R"({"settings":{"provider":"agent","agentSeat":"codex:ci"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]}})")),
            (std::vector<C>{{"", "Host default (Claude Code)"}, {"codex:ci", "Codex · seat ci"}}));
  // A missing tool keeps its seats; only its own label says so. A stored seat already listed is
  // not added again; an empty stored seat adds nothing.
  const char* agent = R"({"available":true,"defaultSeat":"codex","tools":[
      {"tool":"claude","available":true,"seats":["claude:work"]},
      {"tool":"codex","available":false,"seats":["codex:ci"]}]})";
  // The empty id stands for the host default and comes first; then each tool is followed by its
  // own seats, in the record's order. The default entry names Codex without "(not found)",
  // although that tool is unavailable.
  const std::vector<C> listed = {{"", "Host default (Codex)"},
                                 {"claude", "Claude Code"},
                                 {"claude:work", "Claude Code · seat work"},
                                 {"codex", "Codex (not found)"},
                                 {"codex:ci", "Codex · seat ci"}};
  // Each value is spliced into the JSON as raw text, which is why the strings carry their own
  // quotes and null does not.
  for (const char* stored : {"\"claude:work\"", "\"codex\"", "\"\"", "null"})
    EXPECT_EQ(writing::seat_choices(status_of(
                  (std::string(R"({"settings":{"provider":"agent","agentSeat":)") + stored + R"(},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]},"agent":)" + agent + "}")
                      .c_str())),
              listed)
        << stored;
  // The stored seat's tool is absent from the record, yet the seat is kept as the last choice: one
  // default, two tools, two seats and this one make six.
  auto gone = writing::seat_choices(status_of(
      (std::string(R"({"settings":{"provider":"agent","agentSeat":"aider:x"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]},"agent":)") + agent + "}").c_str()));
  // Must stop the test on a mismatch, since `back()` on an empty list is undefined.
  ASSERT_EQ(gone.size(), 6u);
  EXPECT_EQ(gone.back(), (C{"aider:x", "aider · seat x"}));
}

TEST(WritingKeys, KeysMapAndTheOlderFields) {
  // An older host: only the single-key fields, which are Anthropic's.
  WritingStatus older = status_of(R"({"settings":{"provider":"anthropic"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]},"keyConfigured":true,"keyHint":"…4f"})");
  EXPECT_EQ(writing::key_state(older, WritingProvider::Anthropic), (api::WritingKey{true, "…4f"}));
  // No value means the status tells nothing about this route's key, which differs from an entry
  // that says it is not configured.
  EXPECT_EQ(writing::key_state(older, WritingProvider::Openai), std::nullopt);
  EXPECT_EQ(writing::key_state(older, WritingProvider::Ollama), std::nullopt);
  WritingStatus both = status_of(R"({"settings":{"provider":"anthropic"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]},"keyConfigured":true,
      "keys":{"anthropic":{"configured":false},"openai":{"configured":true,"hint":"…9z"}}})");
  // The map's own entry wins over the older field, which says true here.
  EXPECT_EQ(writing::key_state(both, WritingProvider::Anthropic), (api::WritingKey{false, std::nullopt}));
  EXPECT_EQ(writing::key_state(both, WritingProvider::Openai), (api::WritingKey{true, "…9z"}));
  // A map without Anthropic's entry still falls back to the older fields; an entry of another
  // route is never read.
  WritingStatus openai_only = status_of(R"({"settings":{"provider":"anthropic"},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]},"keyConfigured":true,"keyHint":"…4f",
      "keys":{"openai":{"configured":true},"ollama":{"configured":true,"hint":"x"}}})");
  EXPECT_EQ(writing::key_state(openai_only, WritingProvider::Anthropic), (api::WritingKey{true, "…4f"}));
  EXPECT_EQ(writing::key_state(openai_only, WritingProvider::Openai), (api::WritingKey{true, std::nullopt}));
  // Ollama has no key state even when the map holds an entry for it.
  EXPECT_EQ(writing::key_state(openai_only, WritingProvider::Ollama), std::nullopt);
}

TEST(WritingChanges, SavedTextsAndTheCap) {
  // The text is the shortest that reads back as the same double, never with an exponent: 1e21 is
  // written out in full and 0.1 + 0.2 needs all 17 digits. Negative zero loses its sign.
  for (auto [value, text] : std::vector<std::pair<double, const char*>>{
           {5, "5"}, {2.5, "2.5"}, {0.25, "0.25"}, {-0.0, "0"}, {1e21, "1000000000000000000000"}, {0.1 + 0.2, "0.30000000000000004"}})
    EXPECT_EQ(writing::decimal_text(value), text) << value;
  WritingStatus s = status_of(R"({"settings":{"provider":"ollama","ollamaUrl":"http://h:1","monthlyCapUsd":7},"usage":{"month":"2026-12","spentUsd":0,"requests":0,"recent":[]}})");
  EXPECT_EQ(writing::saved_text(s, "ollamaUrl"), "http://h:1");
  // A field the settings leave out reads as empty text.
  EXPECT_EQ(writing::saved_text(s, "agentModel"), "");
  EXPECT_EQ(writing::saved_text(s, "monthlyCapUsd"), "7");

  struct Cap {
    const char* text;
    std::optional<double> value;
  };
  // The whole text must be one finite number of zero or more. "1e400" is refused because it
  // overflows a double, "5 dollars" because of what follows the number.
  for (const Cap& c : std::vector<Cap>{{"7", 7},
                                       {"7.00", 7},
                                       {"2.50", 2.5},
                                       {"+3", 3},
                                       {"0", 0},
                                       {"-0", 0},
                                       {"", std::nullopt},
                                       {"-1", std::nullopt},
                                       {"inf", std::nullopt},
                                       {"NaN", std::nullopt},
                                       {"1e400", std::nullopt},
                                       {"5 dollars", std::nullopt},
                                       {"abc", std::nullopt}})
    EXPECT_EQ(writing::parse_cap(c.text), c.value) << c.text;

  // The cap is sent as a JSON number, and a whole one keeps its ".0".
  EXPECT_EQ(text_of(*writing::field_patch("monthlyCapUsd", "7")), R"({"monthlyCapUsd":7.0})");
  // An emptied model goes out as "", whereas an empty seat below becomes null.
  EXPECT_EQ(text_of(*writing::field_patch("anthropicModel", "")), R"({"anthropicModel":""})");
  auto refused = writing::field_patch("monthlyCapUsd", "-1");
  // Stops here if the cap was accepted, because the next line reads the error.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, writing::kCapError);
  EXPECT_EQ(text_of(writing::seat_patch("")), R"({"agentSeat":null})");
  EXPECT_EQ(text_of(writing::seat_patch("claude:work")), R"({"agentSeat":"claude:work"})");
  EXPECT_EQ(text_of(writing::provider_patch(WritingProvider::Openai)), R"({"provider":"openai"})");
  // A missing key is sent as an explicit null instead of being left out.
  EXPECT_EQ(text_of(writing::key_body("openai", std::nullopt)), R"({"provider":"openai","key":null})");
}

TEST(WritingUsage, FiguresAndBar) {
  struct Case {
    double spent, cap;
    writing::SpendLevel level;
  };
  using L = writing::SpendLevel;
  // 4 of 5 is 0.8 and already a warning; exactly 5 of 5 is over. A cap of 0 counts as used up even
  // with nothing spent, where a bare 0/0 would give NaN.
  for (const Case& c : std::vector<Case>{{0.0003, 5, L::Normal}, {4, 5, L::Warning}, {5, 5, L::Over}, {9, 5, L::Over}, {0, 0, L::Over}})
    EXPECT_EQ(writing::spend_level(writing::fill_fraction(c.spent, c.cap)), c.level) << c.spent << " of " << c.cap;
  // The share stops at 1, so 9 of 5 cannot draw past the end of the bar.
  EXPECT_DOUBLE_EQ(writing::fill_fraction(9, 5), 1.0);
  EXPECT_EQ(writing::usage_title(0.0003, 5), "US$ 0.0003 of US$ 5.00");
  // Unlike `billing_label`, which writes 0 as 0.0000, this keeps zero at two places and changes
  // form at one cent, not one dollar.
  EXPECT_EQ(writing::amount_text(0), "US$ 0.00");
  EXPECT_EQ(writing::amount_text(0.01), "US$ 0.01");
  EXPECT_EQ(writing::amount_text(0.005), "US$ 0.0050");  // under a cent: four places, not "0.00"
  EXPECT_EQ(writing::usage_requests(0), "0 requests this month, on every provider");
  EXPECT_EQ(writing::usage_requests(1), "1 request this month, on every provider");
  EXPECT_EQ(writing::usage_requests(2), "2 requests this month, on every provider");
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so NaN becomes 0
  // and 1e30 is held at the largest 64-bit value.
  EXPECT_EQ(writing::whole_ms(std::nan("")), 0);
  EXPECT_EQ(writing::whole_ms(1e30), std::numeric_limits<std::int64_t>::max());
  // The fraction is dropped, not rounded.
  EXPECT_EQ(writing::whole_ms(1234.9), 1234);
}

}  // namespace
