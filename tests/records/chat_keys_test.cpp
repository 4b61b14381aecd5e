// Optional and defaulted keys of the chat records and of the inbox.

#include "api/records/chat.h"
#include "api/records/chat_part.h"
#include "api/records/inbox.h"
#include "key_rows.h"

namespace {

using namespace records_keys;

TEST(ChatKeys, ChatHistory) {
  expect_keys<api::ChatHistory>({
      {"seq", KEY_FIELD(seq), "0", "42", R"("7")", not_number("u64")},
      {"running", KEY_FIELD(running), "false", "true", R"("yes")", kNotBool},
  });
}

TEST(ChatKeys, ChatQuestion) {
  expect_keys<api::ChatQuestion>({{"header", KEY_FIELD(header), R"("")", R"("Database")", "5", kNotString}});
}

TEST(ChatKeys, ChatToolPart) {
  expect_keys<api::ChatToolPart>({{"output", KEY_FIELD(output), "null", R"("214 passed")", "5", kNotString}});
}

// `input` takes any value: there is no wrong type, another kind of value is kept as it came.
TEST(ChatKeys, ChatPermissionPart) {
  expect_keys<api::ChatPermissionPart>({
      {"input", KEY_FIELD(input), "null", R"({"command":"rm -rf build"})", R"("rm -rf build")", ""},
      {"summary", KEY_FIELD(summary), R"("")", R"("Remove the build folder")", "5", kNotString},
      {"reason", KEY_FIELD(reason), "null", R"("outside the workspace")", "5", kNotString},
  });
}

// `answers` maps each question to one answer or to a list of them: any value is kept.
TEST(ChatKeys, ChatQuestionPart) {
  expect_keys<api::ChatQuestionPart>(
      {{"answers", KEY_FIELD(answers), "null", R"({"Which database?":"Postgres"})", R"(["Postgres","SQLite"])", ""}});
}

TEST(ChatKeys, InboxSender) {
  expect_keys<api::InboxSender>({
      {"conversationId", KEY_FIELD(conversation_id), "null", R"("c-refunds")", "5", kNotString},
      {"paneId", KEY_FIELD(pane_id), "null", R"("p-bill-refunds")", "5", kNotString},
      {"tool", KEY_FIELD(tool), "null", R"("claude")", "5", kNotString},
  });
}

TEST(ChatKeys, InboxEntry) {
  expect_keys<api::InboxEntry>({
      {"tabId", KEY_FIELD(tab_id), "null", R"("t-bill-2")", "5", kNotString},
      {"paneId", KEY_FIELD(pane_id), "null", R"("p-bill-refunds")", "5", kNotString},
      {"conversationId", KEY_FIELD(conversation_id), "null", R"("c-refunds")", "5", kNotString},
  });
}

}  // namespace
