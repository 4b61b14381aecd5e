/*
 * Checks the records behind the writing assistant: settings, keys, usage and status, then the
 * request that is sent and the stream of events that answers it. Records are read from text and
 * from a parsed value and should agree, apart from a few messages that are listed separately.
 * Events are applied to an answer object that is bound to one request id, collects text and moves
 * from streaming to finished or failed. Labels for costs, token counts, seats and actions are
 * checked as exact strings.
 */
#include "api/records/writing_status.h"
#include "api/records/variant.h"
#include "api/records/writing_stream.h"

#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// A bare member without braces, meant to be spliced into a status object. Usage is required there,
// so each accepted status written as an object needs it.
const char* kUsage = R"("usage": {"month": "2026-12", "spentUsd": 2, "requests": 3})";

// Builds the smallest valid status, settings and usage, and appends extra members after a comma.
// An empty extra adds no comma, which would otherwise make the JSON invalid.
std::string status_with(const std::string& extra) {
  return std::string(R"({"settings": {"provider": "anthropic"}, )") + kUsage + (extra.empty() ? "" : ", " + extra) + "}";
}

TEST(WritingSettings, FieldsEnumsAndForms) {
  auto s = read_both<WritingSettings>(R"({"provider": "ollama"})");
  EXPECT_EQ(s.provider, WritingProvider::Ollama);
  EXPECT_FALSE(s.agent_seat);
  EXPECT_EQ(s.monthly_cap_usd, 0.0);
  EXPECT_EQ(read_both<WritingSettings>(R"(["ollama"])"), s);
  EXPECT_EQ(read_both<WritingSettings>(R"({"provider": {"openai": null}})").provider, WritingProvider::Openai);
  // An empty seat is still a seat that was given: the optional holds "" and is not folded into
  // absence.
  EXPECT_EQ(*read_both<WritingSettings>(R"({"provider": "agent", "agentSeat": ""})").agent_seat, "");
  // A negative cap is stored as it stands; reading does no range check.
  EXPECT_EQ(read_both<WritingSettings>(R"({"provider": "agent", "monthlyCapUsd": -1})").monthly_cap_usd, -1.0);
  auto seat = read_both<WritingSettings>(R"(["anthropic", "claude:work"])");
  EXPECT_EQ(*seat.agent_seat, "claude:work");

  // The variant names are case-sensitive, so "OpenAI" is refused. The model fields default to
  // empty when absent but are not nullable, hence the error on null. "someModel" matches no field,
  // and its object value is skipped unread.
  const ErrorCase cases[] = {
      {R"({"agentModel": "m"})", "missing field `provider`"},
      {R"({"provider": "OpenAI"})", "unknown variant `OpenAI`, expected one of `agent`, `anthropic`, `openai`, `ollama`"},
      {R"({"provider": "agent", "agentModel": null})", "invalid type: null, expected a string"},
      {R"({"provider": "agent", "monthlyCapUsd": "5"})", "invalid type: string \"5\", expected f64"},
      {R"([])", "invalid length 0, expected struct WritingSettings with 8 elements"},
      {R"({"provider": "agent", "someModel": {"x": 1}})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<WritingSettings>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<WritingSettings>(c.text), c.error) << c.text;
  }
  // The checks here ask just for a refusal, not for a certain message. The last text has nine
  // elements for the eight slots of the settings.
  for (const char* refused : {R"({"provider": {"openai": 1}})", R"({"provider": {}})",
                              R"({"provider": {"openai": null, "ollama": null}})",
                              R"(["agent", null, "", "", "", "", "", 0, 1])"}) {
    EXPECT_NE(text_error<WritingSettings>(refused), "") << refused;
    EXPECT_NE(value_error<WritingSettings>(refused), "") << refused;
  }
  EXPECT_EQ(text_error<WritingKey>(R"({"hint": "sk-…"})"), "missing field `configured`");
  EXPECT_EQ(text_error<WritingKey>(R"({"configured": null})"), "invalid type: null, expected a boolean");
  // The hint is optional even by position, so one element is enough.
  EXPECT_EQ(read_both<WritingKey>("[true]"), (WritingKey{true, std::nullopt}));
  EXPECT_EQ(wire_name(WritingBilling::Subscription), "subscription");
  // Returns an optional-like result: the exact wire name gives the variant, a different capital
  // gives nothing.
  EXPECT_EQ(*match_variant<WritingProvider>("openai"), WritingProvider::Openai);
  EXPECT_FALSE(match_variant<WritingProvider>("Openai"));
}

TEST(WritingAgentAndUsage, Rules) {
  auto agent = read_both<WritingAgent>(R"({"available": true, "defaultSeat": "claude"})");
  EXPECT_TRUE(agent.tools.empty());
  EXPECT_TRUE(read_both<WritingAgentTool>(R"(["claude", true])").seats.empty());
  auto usage = read_both<WritingUsage>(R"(["2026-12", 2, 3])");
  EXPECT_EQ(usage.spent_usd, 2.0);
  EXPECT_TRUE(usage.recent.empty());
  // Four elements are enough; the two token counts and the last slot default.
  auto entry = read_both<WritingUsageEntry>(R"([1700000000000, "openai", "m", "improve"])");
  EXPECT_EQ(entry.at, 1700000000000.0);
  EXPECT_EQ(entry.input_tokens + entry.output_tokens, 0u);
  // The largest 64-bit count must arrive exactly. Passing it through a double would round it up to
  // 18446744073709551616, so integers need their own path.
  EXPECT_EQ(read_both<WritingUsageEntry>(R"([1.5, "agent", "m", "a", 18446744073709551615, 2])").input_tokens,
            18446744073709551615ull);

  const ErrorCase cases[] = {
      {R"({"available": true, "defaultSeat": "c", "tools": null})", "invalid type: null, expected a sequence"},
      {R"({"available": true, "defaultSeat": "c", "tools": [{"tool": "x"}]})", "missing field `available`"},
      {R"({"available": true, "defaultSeat": "c", "tools": [{"tool": "x", "available": true, "Seats": 1}]})", ""},
      {R"({"defaultSeat": "c"})", "missing field `available`"},
      {R"({})", "missing field `available`"},
      {R"([true])", "invalid length 1, expected struct WritingAgent with 3 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<WritingAgent>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<WritingAgent>(c.text), c.error) << c.text;
  }
  // Counts must be written as integers that fit: 3.0 is refused although it is whole, and
  // 4294967296 is one above the largest u32. "SpentUsd" is an unknown key because of its capital,
  // which leaves spentUsd missing. Errors inside recent come out with the message of the inner
  // record.
  const ErrorCase usage_cases[] = {
      {R"({"month": "m", "SpentUsd": 1, "requests": 1})", "missing field `spentUsd`"},
      {R"({"month": "m", "spentUsd": 1, "requests": 3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"month": "m", "spentUsd": 1, "requests": -1})", "invalid value: integer `-1`, expected u32"},
      {R"(["m", 1])", "invalid length 2, expected struct WritingUsage with 4 elements"},
      {R"({"month": "m", "spentUsd": 1, "requests": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"requests": 1})", "missing field `month`"},
      {R"({"month": "m", "spentUsd": 1, "requests": 1, "recent": [{}]})", "missing field `at`"},
      {R"({"month": "m", "spentUsd": 1, "requests": 1, "recent": [{"at": 1, "model": "m"}]})", "missing field `provider`"},
      {R"({"month": "m", "spentUsd": 1, "requests": 1, "recent": [[1, "agent", "m"]]})",
       "invalid length 3, expected struct WritingUsageEntry with 7 elements"},
      {R"({"month": "m", "spentUsd": 1, "requests": 1, "recent": [[1, "gemini", "m", "a"]]})",
       "unknown variant `gemini`, expected one of `agent`, `anthropic`, `openai`, `ollama`"},
      {R"({"month": "m", "spentUsd": 1, "requests": 1, "recent": [[1, "agent", "m", "a", 1.5]]})",
       "invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : usage_cases) {
    EXPECT_EQ(text_error<WritingUsage>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<WritingUsage>(c.text), c.error) << c.text;
  }
  // Four slots, so the fifth element is surplus and the two readers word the refusal differently.
  const char* five = R"(["m", 1, 1, [], 0])";
  EXPECT_EQ(text_error<WritingUsage>(five), "trailing characters");
  EXPECT_EQ(value_error<WritingUsage>(five), "invalid length 5, expected fewer elements in array");
  // Two different numbers, so that swapped token slots would be noticed.
  auto order = read_both<WritingUsageEntry>(R"([1, "agent", "m", "a", 5, 6])");
  EXPECT_EQ(order.input_tokens, 5u);
  EXPECT_EQ(order.output_tokens, 6u);
  // Covers both sides of the first comma and the widest value. The first pair spells out its type
  // so that the loop can deduce it; the bare braces after it are converted to that type.
  for (auto [n, text] : {std::pair<std::uint64_t, const char*>{0, "0"}, {999, "999"}, {1000, "1,000"},
                         {1234567, "1,234,567"}, {18446744073709551615ull, "18,446,744,073,709,551,615"}}) {
    EXPECT_EQ(token_count_text(n), text);
  }
  // A tool that is not available keeps its display name and gets a note appended.
  EXPECT_EQ((WritingAgentTool{"codex", false, {}}).label(), "Codex (not found)");
  EXPECT_EQ((WritingAgentTool{"claude", true, {}}).label(), "Claude Code");
  EXPECT_EQ(writing_choice_label("claude"), "Claude Code");
  // The choice is split at the first colon only, so "codex:work:b" is the tool "codex" with the
  // seat "work:b".
  EXPECT_EQ(writing_choice_label("codex:work:b"), "Codex · seat work:b");
  // An unknown tool name is shown unchanged.
  EXPECT_EQ(writing_choice_label("aider"), "aider");
}

TEST(WritingStatus, KeysSeatsAndModels) {
  auto minimal = read_both<WritingStatus>(status_with(""));
  EXPECT_FALSE(minimal.billing || minimal.keys || minimal.key_hint || minimal.agent || minimal.blocked);
  // With neither a chosen seat nor agent information, a built-in seat name is the fallback.
  EXPECT_EQ(minimal.seat_in_use(), "claude");
  EXPECT_EQ(minimal.model_in_use(), "");

  auto other_entry = read_both<WritingStatus>(status_with(R"("keys": {"ollama": {"configured": true, "hint": "x"}})"));
  // The map still takes any name as a key.
  EXPECT_EQ(other_entry.keys->size(), 1u);  // kept, though no route reads it
  // Keys is a map and not a record with fixed fields, so a repeated name overwrites the earlier
  // one even when read from text. Repeated record fields are refused there.
  auto twice = read_both<WritingStatus>(
      status_with(R"("keys": {"anthropic": {"configured": false}, "anthropic": {"configured": true}})"));
  EXPECT_TRUE(twice.keys->at("anthropic").configured);  // the last of a repeated key
  // An empty map and an absent one stay distinct, and the same holds for an empty blocked reason
  // below.
  EXPECT_TRUE(read_both<WritingStatus>(status_with(R"("keys": {})")).keys.has_value());
  EXPECT_EQ(*read_both<WritingStatus>(status_with(R"("blocked": "")")).blocked, "");
  EXPECT_EQ(read_both<WritingStatus>(status_with(R"("billing": {"local": null})")).billing, WritingBilling::Local);

  auto agent = read_both<WritingStatus>(
      R"({"settings": {"provider": "agent", "agentModel": "opus"}, "agent": {"available": true, "defaultSeat": "codex"}, )" +
      std::string(kUsage) + "}");
  // No seat is chosen in the settings, so the default seat of the agent is used. The model label
  // joins that seat with the chosen model.
  EXPECT_EQ(agent.seat_in_use(), "codex");
  EXPECT_EQ(agent.model_in_use(), "codex · opus");

  // Usage is the seventh slot, index 6, and the first required one after settings. An array of
  // three elements and one of six therefore both report length 6: the slots in between default,
  // and reading stops at usage.
  const ErrorCase cases[] = {
      {R"({"settings": {"provider": "agent"}})", "missing field `usage`"},
      {R"({})", "missing field `settings`"},
      {R"([])", "invalid length 0, expected struct WritingStatus with 8 elements"},
      {R"([{"provider": "agent"}, null, null])", "invalid length 6, expected struct WritingStatus with 8 elements"},
      {R"([{"provider": "agent"}, null, null, false, null, null])", "invalid length 6, expected struct WritingStatus with 8 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<WritingStatus>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<WritingStatus>(c.text), c.error) << c.text;
  }
  EXPECT_EQ(text_error<WritingStatus>(status_with(R"("blocked": true)")), "invalid type: boolean `true`, expected a string");
  EXPECT_EQ(text_error<WritingStatus>(status_with(R"("keys": [])")), "invalid type: sequence, expected a map");
  EXPECT_EQ(text_error<WritingStatus>(status_with(R"("billing": "API")")),
            "unknown variant `API`, expected one of `api`, `subscription`, `local`");
  // Seven elements are the shortest accepted array here; blocked, the eighth, may be left off.
  EXPECT_EQ(read_both<WritingStatus>(R"([{"provider": "agent"}, null, null, false, null, null, ["m", 0, 0]])").blocked,
            std::nullopt);
  // One element more than the eight slots.
  const char* nine = R"([{"provider": "agent"}, null, null, false, null, null, ["m", 0, 0], null, 1])";
  EXPECT_EQ(text_error<WritingStatus>(nine), "trailing characters");
  EXPECT_EQ(value_error<WritingStatus>(nine), "invalid length 9, expected fewer elements in array");
}

TEST(WritingStream, RequestIsCompactWithEveryKey) {
  WritingRequest r{"continue", "", "", "# Title\n\"quoted\""};
  // Empty members are written too, so the receiver gets the same four keys each time. The raw
  // string holds a backslash and an n, while the request above holds a real line break: the
  // comparison proves the escaping.
  EXPECT_EQ(r.serialize(), R"({"action":"continue","prompt":"","selection":"","context":"# Title\n\"quoted\""})");
  // The prompt is trimmed at both ends: "  a poem \n" becomes "a poem".
  EXPECT_EQ(writing_request("draft", "  a poem \n", "", "doc").serialize(),
            R"({"action":"draft","prompt":"a poem","selection":"","context":"doc"})");
  // The selection keeps its outer spaces, unlike the prompt, as they are part of the selected
  // text.
  EXPECT_EQ(writing_request("improve", "", "  two  ", "").selection, "  two  ");
}

TEST(WritingStream, ActionsFollowTheSelection) {
  struct Case {
    const char* selection;
    const char* prompt;
    const char* enter;
  };
  // Selected text gives "improve" whatever the prompt says. Otherwise a prompt gives "draft" and
  // no prompt gives "continue". Text made up of whitespace counts as empty on either side, so ("
  // ", "shorter") drafts and ("", "  ") continues.
  const Case cases[] = {
      {"", "", "continue"},   {"", "  ", "continue"},         {"", "write a haiku", "draft"},
      {"   \n", "", "continue"}, {"   ", "shorter", "draft"}, {"text", "", "improve"},
      {"text", "shorter", "improve"},
  };
  for (const auto& c : cases) EXPECT_EQ(writing_enter_action(c.selection, c.prompt), c.enter) << c.selection << "|" << c.prompt;

  // The menu applies the same blank test as the enter key: a tab and spaces offer one action, a
  // single letter offers the full set. The order matters, since the first, second and last entries
  // are checked by index.
  auto blank = writing_actions("  \t");
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(blank[0].word, "continue");
  EXPECT_EQ(blank[0].label, "Continue writing");
  auto selected = writing_actions("a");
  ASSERT_EQ(selected.size(), 11u);
  EXPECT_EQ(selected.front().word, "improve");
  EXPECT_EQ(selected[1].label, "Fix grammar");
  EXPECT_EQ(selected.back().word, "summarize");
}

TEST(WritingStream, AnswerFollowsItsEvents) {
  const corvex::Result<void> ok;
  // The first argument is the request id the answer listens to, the second a guess whether the
  // model runs locally.
  WritingAnswer a(1, false);
  // The start event replaces the guess, so local turns from false to true and later gives the
  // "free, local" label.
  a.apply(1, WritingStart{WritingProvider::Ollama, "llama", true, std::nullopt});
  a.apply(1, WritingText{"Hel"});
  a.apply(1, WritingText{"lo"});
  // Events with another id are dropped, so text from a different request cannot mix into this
  // answer.
  a.apply(2, WritingText{" from a newer request"});
  a.apply(1, WritingDone{});
  // Once the done event has arrived, further text is ignored and the answer stays "Hello".
  a.apply(1, WritingText{" late"});
  EXPECT_EQ(a.phase(), WritingAnswer::Phase::Finished);
  EXPECT_EQ(a.text(), "Hello");
  EXPECT_EQ(a.model(), "llama");
  EXPECT_EQ(a.cost_label(), "free, local");
  a.end(1, ok);
  EXPECT_EQ(a.phase(), WritingAnswer::Phase::Finished);
  // Unlike text, an error event still takes effect after the finish and turns the answer into a
  // failure.
  a.apply(1, WritingError{"quota"});
  EXPECT_EQ(a.phase(), WritingAnswer::Phase::Failed);
  EXPECT_EQ(a.error(), "quota");
  // The first error stands; the end of the stream does not overwrite it with its own.
  a.end(1, corvex::Error("the host stopped answering"));
  EXPECT_EQ(a.error(), "quota");

  // The guess stands until a start event says otherwise; no done event, no label.
  WritingAnswer open(3, true);
  open.apply(3, WritingText{"draft"});
  // A stream that ends well without a done event still finishes the answer. The cost label stays
  // empty because no cost was reported.
  open.end(3, ok);
  EXPECT_EQ(open.phase(), WritingAnswer::Phase::Finished);
  EXPECT_TRUE(open.local());
  EXPECT_EQ(open.cost_label(), "");
  EXPECT_EQ(open.shown_text(), "draft");

  WritingAnswer empty(4, false);
  // The placeholder depends on the trimmed text, so an answer of blanks counts as nothing written.
  empty.apply(4, WritingText{" \n"});
  empty.apply(4, WritingDone{1, 2, 0.5, 3, std::nullopt});
  EXPECT_EQ(empty.shown_text(), "(The model wrote nothing.)");
  EXPECT_EQ(empty.cost_label(), "US$ 0.5000");

  WritingAnswer failed(5, false);
  failed.apply(5, WritingText{"par"});
  // The id check covers end() as well: the failure of request 4 leaves answer 5 streaming.
  failed.end(4, corvex::Error("stale"));
  EXPECT_EQ(failed.phase(), WritingAnswer::Phase::Streaming);
  // An end with an error fails an answer that is still streaming and passes its message on
  // unchanged.
  failed.end(5, corvex::Error("POST /api/writing/generate failed with 502"));
  EXPECT_EQ(failed.phase(), WritingAnswer::Phase::Failed);
  EXPECT_EQ(failed.error(), "POST /api/writing/generate failed with 502");
}

TEST(WritingStream, EventsReadInEveryFormAndBadOnesAreRefused) {
  // The tag comes after its field here, so the reader has to find the type before it can settle
  // what the text belongs to.
  auto text = WritingEvent::from_json(R"({"text": "hi", "type": "text"})");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(std::get<WritingText>(*text).text, "hi");
  EXPECT_EQ(std::get<WritingText>(*WritingEvent::from_json(R"(["text", "a"])")).text, "a");
  // The result is the position of the variant: start 0, text 1, done 2, error 3. Changing their
  // order would change this number.
  EXPECT_EQ(*WritingEvent::match_variant("done"), 2u);
  EXPECT_EQ(error_of(WritingEvent::match_variant("Done")), "unknown variant `Done`, expected one of `start`, `text`, `done`, `error`");

  // Local and billing are left off and take false and none.
  auto start = WritingEvent::from_json(R"(["start", "openai", "gpt"])");
  ASSERT_TRUE(start.ok()) << start.error().message;
  EXPECT_EQ(std::get<WritingStart>(*start), (WritingStart{WritingProvider::Openai, "gpt", false, std::nullopt}));
  // In the map form of an enumeration, an empty object serves as content just like null.
  auto unit = WritingEvent::from_json(R"({"type": "start", "provider": {"ollama": {}}, "model": "m"})");
  ASSERT_TRUE(unit.ok()) << unit.error().message;
  EXPECT_EQ(std::get<WritingStart>(*unit).provider, WritingProvider::Ollama);

  EXPECT_EQ(std::get<WritingDone>(*WritingEvent::from_json(R"(["done"])")), WritingDone{});
  // Shows the full order by position after the tag: provider, model, local, billing.
  auto array_start = WritingEvent::from_json(R"(["start", {"ollama": {}}, "m", true, {"local": {}}])");
  ASSERT_TRUE(array_start.ok()) << array_start.error().message;
  EXPECT_EQ(std::get<WritingStart>(*array_start), (WritingStart{WritingProvider::Ollama, "m", true, WritingBilling::Local}));
  EXPECT_EQ(std::get<WritingText>(*WritingEvent::from_json(std::string(R"({"text": "b", "x": [1, {}], "type": "text"})") + " \t\r\n")).text, "b");

  // A whole number is accepted for the cost, and a null billing reads as none.
  auto done = WritingEvent::from_json(R"({"type": "done", "costUsd": 1, "billing": null})");
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(std::get<WritingDone>(*done).cost_usd, 1.0);
  EXPECT_EQ(writing_cost_label(std::get<WritingDone>(*done), false), "US$ 1.00");
  // Amounts below one dollar show four decimals, so 0.01234 gives 0.0123, while the 1 above shows
  // two.
  EXPECT_EQ(writing_cost_label(WritingDone{0, 0, 0.01234, 0, std::nullopt}, false), "US$ 0.0123");
  EXPECT_EQ(writing_cost_label(WritingDone{}, true), "free, local");
  // Billing takes precedence over the local flag, which alone would give "free, local".
  EXPECT_EQ(writing_cost_label(WritingDone{0, 0, 0, 0, WritingBilling::Subscription}, true), "subscription");

  // An empty message means the event must be refused but its wording is left open. The misplaced
  // type is tried before and after the text, since the tag may come in either place. The "done"
  // array has five fields after the tag plus a sixth that has no slot.
  const ErrorCase refused[] = {
      {R"({"type": "start", "provider": "openai"})", "missing field `model`"},
      {R"({"type": "start", "model": "m"})", "missing field `provider`"},
      {R"({"type": "start", "provider": 3, "model": "m"})", ""},
      {R"({"type": "start", "provider": null, "model": "m"})", ""},
      {R"({"type": "done", "inputTokens": 1.5})", ""},
      {R"({"type": "done", "inputTokens": -1})", ""},
      {R"({"type": "done", "costUsd": null})", ""},
      {R"({"type": "error"})", "missing field `message`"},
      {R"({"type": "Text", "text": "a"})", "unknown variant `Text`, expected one of `start`, `text`, `done`, `error`"},
      {R"({"text": "a"})", "missing field `type`"},
      {R"({"type": "text", "type": "text", "text": "a"})", "duplicate field `type`"},
      {R"({"type": "text", "text": "a"} x)", "trailing characters"},
      {R"("text")", ""},
      {R"(not json)", ""},
      {R"({"type": 1, "text": "a"})", ""},
      {R"({"text": "a", "type": 1})", ""},
      {R"({"type": "start", "provider": "ollama", "model": "m", "local": null})", ""},
      {R"({"type": "start", "provider": "ollama", "model": "m", "model": "n"})", "duplicate field `model`"},
      {R"(["text"])", ""},
      {R"(["done", 1, 2, 0.5, 1, "api", 9])", ""},
      {R"(["error", "x", 1])", ""},
      {R"(null)", ""},
      {R"([])", ""},
  };
  for (const auto& c : refused) {
    auto r = WritingEvent::from_json(c.text);
    // ASSERT stops the test here, because the error read below exists only on a failed result.
    ASSERT_FALSE(r.ok()) << c.text;
    // Errors from text carry a position, which is cut off before comparing.
    if (*c.error) {
      EXPECT_EQ(without_position(r.error().message), c.error) << c.text;
    }
  }
}

}  // namespace

namespace {
using namespace api;
using namespace records_test;

// Enumerations refuse other shapes with different texts on the two roads.
TEST(WritingEnums, OtherShapesAreRefusedPerRoad) {
  struct Case {
    const char* text;
    const char* text_error;
    const char* value_error;
  };
  // From text, a wrong first token gives the general "expected value"; from a value, the shape
  // found is named. With two keys the text reader has already accepted "api": null and fails on
  // what follows. When the content of a single key is wrong, both roads say the same.
  const Case cases[] = {
      {"null", "expected value", "invalid type: null, expected string or map"},
      {"3", "expected value", "invalid type: integer `3`, expected string or map"},
      {"{}", "expected value", "invalid value: map, expected map with a single key"},
      {R"({"api": null, "local": null})", "expected value", "invalid value: map, expected map with a single key"},
      {R"({"api": 1})", "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
  };
  for (const auto& c : cases) {
    auto t = json::from_text<WritingBilling>(c.text);
    ASSERT_FALSE(t.ok()) << c.text;
    EXPECT_EQ(without_position(t.error().message), c.text_error) << c.text;
    auto v = json::from_value<WritingBilling>(*json::parse(c.text));
    ASSERT_FALSE(v.ok()) << c.text;
    EXPECT_EQ(v.error().message, c.value_error) << c.text;
  }
  // The map form is valid from text too, as long as it has one key with null as its content.
  EXPECT_EQ(*json::from_text<WritingBilling>(R"({"api": null})"), WritingBilling::Api);
}

}  // namespace
