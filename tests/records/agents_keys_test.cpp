// Optional and defaulted keys of the agent records: context, options, optimizations, providers and
// the writing agent.

#include "api/records/agent_context.h"
#include "api/records/agent_options.h"
#include "api/records/optimization.h"
#include "api/records/provider.h"
#include "api/records/writing_agent.h"
#include "api/records/writing_settings.h"
#include "api/records/writing_stream.h"
#include "key_rows.h"

namespace {

using namespace records_keys;

// A row names the JSON key, the field it fills, the value as JSON when the key is absent, a sample
// to read, a value of another kind and the error expected for it. Reader messages quote the
// offending value, so changing a wrong value such as 5 means changing the expected message with
// it.
TEST(AgentKeys, ModelInfo) {
  expect_keys<api::ModelInfo>({{"name", KEY_FIELD(name), "null", R"("Opus 4")", "5", kNotString}});
}

TEST(AgentKeys, AgentContext) {
  expect_keys<api::AgentContext>({
      {"agentLauncher", KEY_FIELD(agent_launcher), "null", R"("claude-code")", "5", kNotString},
      {"plan", KEY_FIELD(plan), "null", R"("max")", "5", kNotString},
      {"effort", KEY_FIELD(effort), "null", R"("high")", "5", kNotString},
      {"cwd", KEY_FIELD(cwd), "null", R"("/home/demo/src/api")", "5", kNotString},
      {"historySeat", KEY_FIELD(history_seat), "null", R"("claude:work")", "5", kNotString},
      {"pendingSeat", KEY_FIELD(pending_seat), "null", R"("claude:home")", "5", kNotString},
  });
}

TEST(AgentKeys, ChatPermissionModeOption) {
  // The default is an empty string and not null, so a missing label cannot be told from an empty
  // one.
  expect_keys<api::ChatPermissionModeOption>(
      {{"label", KEY_FIELD(label), R"("")", R"("Ask before edits")", "5", kNotString}});
}

TEST(AgentKeys, AgentProviderOption) {
  expect_keys<api::AgentProviderOption>({{"name", KEY_FIELD(name), R"("")", R"("Claude")", "5", kNotString}});
}

TEST(AgentKeys, AgentOptionsCatalog) {
  expect_keys<api::AgentOptionsCatalog>(
      {{"defaultSeat", KEY_FIELD(default_seat), "null", R"("claude:work")", "5", kNotString}});
}

TEST(AgentKeys, AgentMemoryStatus) {
  // An absent binary stays apart as null, but an absent commands list reads as an empty list, so
  // code can loop over it without a presence check.
  expect_keys<api::AgentMemoryStatus>({
      {"binary", KEY_FIELD(binary), "null", R"("/usr/bin/memory")", "5", kNotString},
      {"commands", KEY_FIELD(commands), "[]", R"(["memory search","memory add"])", R"("7")", kNotList},
  });
}

TEST(AgentKeys, CavemanStatus) {
  // The default source is written out from a default-built CavemanSource, so the row follows the
  // record if its defaults change.
  expect_keys<api::CavemanStatus>({
      {"source", KEY_FIELD(source), json::to_text(api::CavemanSource{}),
       R"({"project":"caveman","version":"1.2.0","license":"MIT","url":"https://example.com/caveman"})", "5",
       not_record("CavemanSource")},
      {"levels", KEY_FIELD(levels), "[]", R"(["lite","full","ultra"])", R"("7")", kNotList},
  });
}

TEST(AgentKeys, LaunchOptimizations) {
  // The null default of corvexFirst keeps three outcomes apart: not set, true and false. Reading
  // an absent key as false would lose the first.
  expect_keys<api::LaunchOptimizations>({
      {"caveman", KEY_FIELD(caveman), "null", R"("full")", "5", kNotString},
      {"corvexFirst", KEY_FIELD(corvex_first), "null", "true", R"("yes")", kNotBool},
  });
}

TEST(AgentKeys, ProviderStatus) {
  expect_keys<api::ProviderStatus>({{"account", KEY_FIELD(account), "null", R"("demo@example.com")", "5", kNotString}});
}

TEST(AgentKeys, WritingAgentTool) {
  expect_keys<api::WritingAgentTool>({{"seats", KEY_FIELD(seats), "[]", R"(["claude:work"])", R"("7")", kNotList}});
}

TEST(AgentKeys, WritingUsageEntry) {
  // The wrong values are digits in quotes: a string that looks like a number must be refused, not
  // converted. The type name given to not_number has to match the field, u64 for counts and f64
  // for costs, because the reader's messages name the expected type.
  expect_keys<api::WritingUsageEntry>({
      {"inputTokens", KEY_FIELD(input_tokens), "0", "1200", R"("7")", not_number("u64")},
      {"outputTokens", KEY_FIELD(output_tokens), "0", "300", R"("7")", not_number("u64")},
      {"costUsd", KEY_FIELD(cost_usd), "0.0", "0.25", R"("7")", not_number("f64")},
  });
}

TEST(AgentKeys, WritingKey) {
  expect_keys<api::WritingKey>({{"hint", KEY_FIELD(hint), "null", R"("sk-…4f2a")", "5", kNotString}});
}

TEST(AgentKeys, WritingStart) {
  // Billing takes a word from a fixed set, so its error differs from that of the plain string
  // rows.
  expect_keys<api::WritingStart>({{"billing", KEY_FIELD(billing), "null", R"("subscription")", "5", kNotVariant}});
}

TEST(AgentKeys, WritingDone) {
  expect_keys<api::WritingDone>({
      {"outputTokens", KEY_FIELD(output_tokens), "0", "300", R"("7")", not_number("u64")},
      {"spentUsd", KEY_FIELD(spent_usd), "0.0", "1.5", R"("7")", not_number("f64")},
      {"billing", KEY_FIELD(billing), "null", R"("local")", "5", kNotVariant},
  });
}

}  // namespace
