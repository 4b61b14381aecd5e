// Optional and defaulted keys of the forge records (branches, checks, diffs, pull requests,
// reviews) and of the work records that point at them (pipeline, issues, mentions, library).

#include "api/records/branch.h"
#include "api/records/checks.h"
#include "api/records/diff.h"
#include "api/records/issue_label.h"
#include "api/records/library.h"
#include "api/records/mentionable.h"
#include "api/records/pipeline.h"
#include "api/records/pull_request.h"
#include "api/records/pull_request_parts.h"
#include "api/records/pull_request_set.h"
#include "api/records/pull_request_view.h"
#include "api/records/review.h"
#include "key_rows.h"

namespace {

using namespace records_keys;

TEST(ForgeKeys, LocalBranch) {
  // A row names a key and the member it fills, then gives JSON texts: what an absent key amounts
  // to, a valid value, and a value of the wrong type, followed by the message for that last one. A
  // new optional member needs a row of this kind.
  expect_keys<api::LocalBranch>({{"upstream", KEY_FIELD(upstream), "null", R"("origin/main")", "5", kNotString}});
}

TEST(ForgeKeys, PullRequestCheck) {
  // The quotes inside R"(...)" belong to the JSON, so R"("CI")" is a JSON string while the plain
  // "5" is a JSON number. That is why 5 is the wrong type for these members.
  expect_keys<api::PullRequestCheck>({
      {"workflow", KEY_FIELD(workflow), "null", R"("CI")", "5", kNotString},
      {"url", KEY_FIELD(url), "null", R"("https://github.com/demo/api/actions/runs/1")", "5", kNotString},
      {"description", KEY_FIELD(description), "null", R"("2 failing")", "5", kNotString},
  });
}

TEST(ForgeKeys, CheckStep) {
  // For numbers the wrong value is turned round: "7" in quotes stays a string and must not be
  // converted. not_number is given the type the message has to name, so it must match the width of
  // the member, i64 for times.
  expect_keys<api::CheckStep>({
      {"startedAt", KEY_FIELD(started_at), "null", "1700000000000", R"("7")", not_number("i64")},
      {"completedAt", KEY_FIELD(completed_at), "null", "1700000060000", R"("7")", not_number("i64")},
  });
}

TEST(ForgeKeys, CheckJob) {
  expect_keys<api::CheckJob>({{"startedAt", KEY_FIELD(started_at), "null", "1700000000000", R"("7")", not_number("i64")}});
}

TEST(ForgeKeys, PullRequestFileList) {
  expect_keys<api::PullRequestFileList>({{"commit", KEY_FIELD(commit), "null", R"("4f2a9c1")", "5", kNotString}});
}

TEST(ForgeKeys, DiffLine) {
  // Line numbers are u32, unlike the i64 times above, and the message tells them apart. Null
  // stands for a line that has no number on the old side.
  expect_keys<api::DiffLine>({{"oldLine", KEY_FIELD(old_line), "null", "12", R"("7")", not_number("u32")}});
}

TEST(ForgeKeys, FilePreview) {
  // In a raw literal \n stays a backslash and an n. It is the JSON reader that turns it into a
  // line break, so this value also passes through escaping.
  expect_keys<api::FilePreview>({{"text", KEY_FIELD(text), "null", R"("fn main() {}\n")", "5", kNotString}});
}

TEST(ForgeKeys, PullRequestSummary) {
  expect_keys<api::PullRequestSummary>({
      {"author", KEY_FIELD(author), "null", R"("dev7")", "5", kNotString},
      {"authorAvatarUrl", KEY_FIELD(author_avatar_url), "null", R"("https://avatars.example.com/dev7")", "5", kNotString},
      {"conversationId", KEY_FIELD(conversation_id), "null", R"("c-refunds")", "5", kNotString},
  });
}

TEST(ForgeKeys, FailingCheck) {
  expect_keys<api::FailingCheck>({{"url", KEY_FIELD(url), "null", R"("https://ci.example.com/1")", "5", kNotString}});
}

TEST(ForgeKeys, PullRequestSetEntry) {
  expect_keys<api::PullRequestSetEntry>({{"error", KEY_FIELD(error), "null", R"("not found")", "5", kNotString}});
}

TEST(ForgeKeys, BranchPullRequest) {
  expect_keys<api::BranchPullRequest>({{"spaceId", KEY_FIELD(space_id), "null", R"("s-api")", "5", kNotString}});
}

TEST(ForgeKeys, ForgeUser) {
  expect_keys<api::ForgeUser>(
      {{"avatarUrl", KEY_FIELD(avatar_url), "null", R"("https://avatars.example.com/dev7")", "5", kNotString}});
}

TEST(ForgeKeys, PullRequestTimelineEntry) {
  expect_keys<api::PullRequestTimelineEntry>(
      {{"url", KEY_FIELD(url), "null", R"("https://github.com/demo/api/pull/7#r1")", "5", kNotString}});
}

TEST(ForgeKeys, ThreadComment) {
  expect_keys<api::ThreadComment>(
      {{"url", KEY_FIELD(url), "null", R"("https://github.com/demo/api/pull/7#c1")", "5", kNotString}});
}

TEST(ForgeKeys, CommitPerson) {
  expect_keys<api::CommitPerson>({
      {"login", KEY_FIELD(login), "null", R"("dev7")", "5", kNotString},
      {"avatarUrl", KEY_FIELD(avatar_url), "null", R"("https://avatars.example.com/dev7")", "5", kNotString},
  });
}

TEST(ForgeKeys, PullRequestCommitEntry) {
  // An absent count amounts to 0 and not to null, because deletions has a default and is not
  // optional.
  expect_keys<api::PullRequestCommitEntry>({{"deletions", KEY_FIELD(deletions), "0", "14", R"("7")", not_number("u32")}});
}

TEST(ForgeKeys, PipelineItem) {
  // The three ids are tested one by one, so an item may have a branch without a conversation or a
  // batch.
  expect_keys<api::PipelineItem>({
      {"branch", KEY_FIELD(branch), "null", R"("fix/refunds")", "5", kNotString},
      {"conversationId", KEY_FIELD(conversation_id), "null", R"("c-refunds")", "5", kNotString},
      {"batchId", KEY_FIELD(batch_id), "null", R"("b-3")", "5", kNotString},
  });
}

TEST(ForgeKeys, IssueLabel) {
  expect_keys<api::IssueLabel>({{"groupId", KEY_FIELD(group_id), "null", R"("l-area")", "5", kNotString}});
}

TEST(ForgeKeys, Mentionable) {
  expect_keys<api::Mentionable>({
      {"identifier", KEY_FIELD(identifier), "null", R"("API-12")", "5", kNotString},
      {"path", KEY_FIELD(path), "null", R"("docs/refunds.md")", "5", kNotString},
  });
}

TEST(ForgeKeys, LibraryItem) {
  // key differs from the other rows: absent, it becomes an empty string and not null. R"("")" is
  // therefore two quote characters, the JSON text of an empty string, and not an empty C++ string.
  expect_keys<api::LibraryItem>({
      {"key", KEY_FIELD(key), R"("")", R"("pr:demo/api#7")", "5", kNotString},
      {"detail", KEY_FIELD(detail), "null", R"("3 files")", "5", kNotString},
      {"url", KEY_FIELD(url), "null", R"("https://github.com/demo/api/pull/7")", "5", kNotString},
      {"path", KEY_FIELD(path), "null", R"("/home/demo/src/api/README.md")", "5", kNotString},
      {"status", KEY_FIELD(status), "null", R"("merged")", "5", kNotString},
      {"spaceId", KEY_FIELD(space_id), "null", R"("s-api")", "5", kNotString},
  });
}

}  // namespace
