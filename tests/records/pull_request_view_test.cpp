/*
 * Covers the records behind a set of pull requests and a single pull request's page, read from
 * JSON text. Most cases take a complete answer and change or append one member, so that a failure
 * points at that member alone. The tests contrast fields with a closed list of variants against
 * fields that keep whatever text was sent, and separate absent from null. Small queries on the
 * records that were read, such as has_description, any and login_or_ghost, are checked along the
 * way.
 */
#include "api/records/variant.h"
#include "api/records/pull_request_set.h"
#include "api/records/pull_request_view.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// Leaves out forge and error, which have defaults. It is one complete object, since it is placed
// in an array as it stands and also reopened to append members.
constexpr const char* kEntry =
    R"({"spaceId": "s", "number": 3, "title": "T", "url": "u", "status": "draft", "headBranch": "h", "baseBranch": "main"})";

TEST(PullRequestSet, RepositoriesAndEntries) {
  auto set = read_text_ok<PullRequestSet>(std::string(R"({"repositories": [{"repositoryId": "r", "label": "Repo", "pullRequests": [)") +
                                          kEntry + "]}]}");
  ASSERT_EQ(set.repositories.size(), 1u);
  ASSERT_EQ(set.repositories[0].pull_requests.size(), 1u);
  const auto& e = set.repositories[0].pull_requests[0];
  EXPECT_EQ(e.status, PullRequestStatus::Draft);
  EXPECT_EQ(e.forge, Forge::GitHub);
  EXPECT_FALSE(e.error);
  EXPECT_TRUE(read_text_ok<PullRequestSet>(R"({"repositories": []})").repositories.empty());

  // The last two places, forge and error, may be missing; the first seven may not, as the length 6
  // case below shows.
  auto seven = read_text_ok<PullRequestSetEntry>(R"(["s", 3, "T", "u", "open", "h", "main"])");
  EXPECT_EQ(seven.forge, Forge::GitHub);
  EXPECT_FALSE(seven.error);
  EXPECT_EQ(read_text_ok<PullRequestSetEntry>(R"(["s", 3, "T", "u", "open", "h", "main", "gitlab", "boom"])").error, "boom");

  expect_text_cases<PullRequestSet>({
      {"{}", "missing field `repositories`"},
      {R"({"repositories": null})", "invalid type: null, expected a sequence"},
      {"[]", "invalid length 0, expected struct PullRequestSet with 1 element"},
      {R"({"repositories": [{"repositoryId": "r", "label": "l", "pullRequests": [{"spaceId": "s"}]}]})",
       "missing field `number`"},
      {R"({"repositories": [{"repositoryId": "r", "label": "l"}]})", "missing field `pullRequests`"},
  });
  // Reopens the object by removing its brace; the cases add a comma, a member and the brace again.
  // They show that forge may be absent but not null, while error may be either.
  std::string entry = kEntry;
  entry.pop_back();
  expect_text_cases<PullRequestSetEntry>({
      {(entry + R"(, "forge": null})").c_str(), "expected value"},
      {(entry + R"(, "error": null})").c_str(), ""},
      {R"({"spaceId": "s", "number": 3, "title": "T", "url": "u", "status": "shut", "headBranch": "h", "baseBranch": "m"})",
       "unknown variant `shut`, expected one of `open`, `draft`, `merged`, `closed`"},
      {R"(["s", 3, "T", "u", "open", "h"])", "invalid length 6, expected struct PullRequestSetEntry with 9 elements"},
  });
}

TEST(BranchPullRequest, EveryFieldHasADefault) {
  auto empty = read_text_ok<BranchPullRequest>("{}");
  EXPECT_EQ(empty, BranchPullRequest{});
  EXPECT_EQ(read_text_ok<BranchPullRequest>("[]"), empty);
  // An array may stop after any place here, since no field is required: one element sets the
  // number and leaves the rest at their defaults.
  auto number = read_text_ok<BranchPullRequest>("[12]");
  EXPECT_EQ(number.number, 12u);
  EXPECT_EQ(number.url, "");
  // Status is plain text in this record, so a word outside the known statuses is kept as sent.
  // PullRequestSetEntry above refuses "shut" for its own status because that one is an
  // enumeration.
  auto odd = read_text_ok<BranchPullRequest>(R"({"status": "queued", "spaceId": null, "url": "u"})");
  EXPECT_EQ(odd.status, "queued");
  EXPECT_FALSE(odd.space_id);
  EXPECT_EQ(read_text_ok<BranchPullRequest>(R"({"status": "merged"})").status, "merged");
  // 1e3 is a whole number in value but is written as floating point, so it is refused and shown as
  // 1000.0. Null is accepted for spaceId alone among the four fields. A fifth array element has no
  // field to go to and counts as trailing characters.
  expect_text_cases<BranchPullRequest>({
      {R"({"number": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"number": 1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"number": null})", "invalid type: null, expected u32"},
      {R"({"url": null})", "invalid type: null, expected a string"},
      {R"({"status": null})", "invalid type: null, expected a string"},
      {R"([1, "u", "open", "s", 5])", "trailing characters"},
  });
}

// A view answer; `replace` swaps the value of one key (the key and its value as JSON text).
std::string view_json(std::string_view extra = "", std::string_view key = "", std::string_view value = "") {
  // The required members together with forge and with their default test values. A key that
  // matches none of them changes nothing, and no error is raised, so a misspelled key would test
  // the plain answer.
  const std::pair<const char*, const char*> members[] = {
      {"spaceId", R"("s")"}, {"forge", R"("github")"}, {"number", "9"}, {"title", R"("T")"}, {"body", R"("  \n")"},
      {"url", R"("u")"}, {"status", R"("open")"}, {"baseBranch", R"("main")"}, {"headBranch", R"("h")"},
      {"baseSha", R"("b1")"}, {"headSha", R"("h1")"}, {"createdAt", "-10"}, {"updatedAt", "20"},
      {"checks", R"({"passed": 1, "failed": 0, "pending": 2, "skipped": 0})"}, {"timeline", "[]"}};
  std::string out = "{";
  for (const auto& [k, v] : members) {
    // The text is just the opening brace, one character, before the first member, so the comma is
    // skipped there and written before each later one.
    if (out.size() > 1) out += ", ";
    // Swapping the value in place keeps the key present once; appending the key through extra
    // instead makes it a duplicate, which one case below does on purpose.
    out += "\"" + std::string(k) + "\": " + std::string(k == key ? value : v);
  }
  // Extra goes in as it is, so it has to begin with its own comma.
  return out + std::string(extra) + "}";
}

TEST(PullRequestView, ReadsWithDefaultsAndOptionalFields) {
  auto v = read_text_ok<PullRequestView>(view_json());
  EXPECT_EQ(v.created_at, -10);
  EXPECT_TRUE(v.check_list.empty());
  EXPECT_FALSE(v.author || v.checkout);
  // The body holds two spaces and a newline: text that is all whitespace does not count as a
  // description, while " Fixes it " further down does.
  EXPECT_FALSE(v.has_description());
  // One passed and two pending checks are enough for any(); the four zeros at the end of this test
  // give false.
  EXPECT_TRUE(v.checks.any());
  EXPECT_EQ(read_text_ok<PullRequestView>(view_json(R"(, "author": null, "checkout": null)")), v);

  // Review entries with and without a state and a comment that carries one: the reader takes state
  // as optional text and does not tie it to kind.
  const char* timeline = R"([
        {"id": "1", "kind": "review", "body": "", "createdAt": 1, "state": "APPROVED", "author": {"login": "bo"}},
        {"id": "2", "kind": "review", "body": "", "createdAt": 2},
        {"id": "3", "kind": "review", "body": "", "createdAt": 3, "state": "CHANGES_REQUESTED"},
        {"id": "4", "kind": "review", "body": "", "createdAt": 4, "state": "DISMISSED"},
        {"id": "5", "kind": "comment", "body": "hi", "createdAt": 5, "state": "APPROVED", "author": null}])";
  // The two checks are written in different forms, a keyed object and an array, and both end up in
  // one list. In the array the state is the third element.
  auto full = read_text_ok<PullRequestView>(view_json(R"(, "author": {"login": "ana", "avatarUrl": null},
      "checkout": {"spaceId": "s2", "name": "wt"}, "reactions": {"+1": 2},
      "checkList": [{"name": "ci", "state": "failed", "workflow": "build"}, ["lint", null, "passed", null, null]])",
                                                      "timeline", timeline));
  EXPECT_EQ(full.author->login, "ana");
  EXPECT_EQ(full.checkout->name, "wt");
  ASSERT_EQ(full.check_list.size(), 2u);
  EXPECT_EQ(full.check_list[0].state, CheckRunState::Failed);
  EXPECT_EQ(full.check_list[1].name, "lint");
  EXPECT_TRUE(read_text_ok<PullRequestView>(view_json("", "body", R"(" Fixes it ")")).has_description());
  ASSERT_EQ(full.timeline.size(), 5u);
  EXPECT_EQ(full.timeline[2].state, std::optional<std::string>("CHANGES_REQUESTED"));
  EXPECT_EQ(login_or_ghost(full.timeline[0].author), "bo");
  EXPECT_EQ(login_or_ghost(full.timeline[4].author), "ghost");
  EXPECT_FALSE(read_text_ok<PullRequestChecks>(R"([0, 0, 0, 0])").any());
}

TEST(PullRequestView, FailuresAnywhereFailTheAnswer) {
  struct Case {
    const char* key;
    const char* value;
    const char* error;
  };
  // Each row replaces one member of a valid answer. Status and forge answer null with "expected
  // value" because they are enumerations, while text, number and list fields name the type they
  // wanted. With skipped alone, the first absent count, passed, is the one reported.
  const Case cases[] = {
      {"checks", R"({"passed": 1, "failed": 0, "pending": 0})", "missing field `skipped`"},
      {"checks", R"({"skipped": 1})", "missing field `passed`"},
      {"checks", R"({"passed": -1, "failed": 0, "pending": 0, "skipped": 0})", "invalid value: integer `-1`, expected u32"},
      {"checks", R"({"passed": 4294967296, "failed": 0, "pending": 0, "skipped": 0})",
       "invalid value: integer `4294967296`, expected u32"},
      {"checks", R"({"passed": 1.5, "failed": 0, "pending": 0, "skipped": 0})",
       "invalid type: floating point `1.5`, expected u32"},
      {"checks", "null", "invalid type: null, expected struct PullRequestChecks"},
      {"number", "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"status", "null", "expected value"},
      {"forge", "null", "expected value"},
      {"createdAt", "1.5", "invalid type: floating point `1.5`, expected i64"},
      {"createdAt", R"("1")", "invalid type: string \"1\", expected i64"},
      {"body", "null", "invalid type: null, expected a string"},
      {"timeline", "null", "invalid type: null, expected a sequence"},
      {"timeline", R"([{"id": "1", "kind": "x", "body": null, "createdAt": 1}])", "invalid type: null, expected a string"},
      {"timeline", R"([{"id": "1", "kind": "x", "body": "", "createdAt": 1, "author": {"avatarUrl": "a"}}])",
       "missing field `login`"},
      {"url", "null", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    // The key and value are added to the failure output, since rows share one assertion and
    // several expect the same message.
    EXPECT_EQ(text_error<PullRequestView>(view_json("", c.key, c.value)), c.error) << c.key << ": " << c.value;
  }
  // These need a member that the base answer lacks, or a second copy of one it has. An absent
  // checkList reads as empty, but null is refused.
  expect_text_cases<PullRequestView>({
      {view_json(R"(, "checkList": null)").c_str(), "invalid type: null, expected a sequence"},
      {view_json(R"(, "checkList": [{"name": "ci", "state": null}])").c_str(), "expected value"},
      {view_json(R"(, "checkList": [{"name": "ci", "state": "success"}])").c_str(),
       "unknown variant `success`, expected one of `passed`, `failed`, `cancelled`, `running`, `queued`, `skipped`"},
      {view_json(R"(, "checkList": [{"state": "passed"}])").c_str(), "missing field `name`"},
      {view_json(R"(, "number": 10)").c_str(), "duplicate field `number`"},
  });
}

TEST(PullRequestView, PositionalForms) {
  expect_text_cases<ForgeUser>({
      {R"(["ana"])", "invalid length 1, expected struct ForgeUser with 2 elements"},
      {R"(["ana", null])", ""},
  });
  const char* fifteen = R"(["s", "github", 9, "T", "", "u", "open", null, "m", "h", "b1", "h1", 1, 2, [0, 0, 0, 0]])";
  // Fifteen elements stop after the checks. Place 15, the check list, has a default, so the first
  // one truly missing is the timeline at place 16, and that is the length reported.
  EXPECT_EQ(text_error<PullRequestView>(fifteen), "invalid length 16, expected struct PullRequestView with 18 elements");
  const char* seventeen = R"(["s", "gitlab", 9, "T", "", "u", "open", null, "m", "h", "b1", "h1", 1, 2, [0, 0, 0, 0], [], []])";
  // With the timeline present the last place is still empty. It takes null, as the full array
  // below shows, but cannot be left off.
  EXPECT_EQ(text_error<PullRequestView>(seventeen), "invalid length 17, expected struct PullRequestView with 18 elements");
  auto all = read_text_ok<PullRequestView>(
      R"(["s", "gitlab", 9, "T", "", "u", "merged", ["ana", null], "m", "h", "b1", "h1", 1, 2, [0, 0, 0, 0], [],
          [["1", "review", null, "", null, 3, null]], null])");
  EXPECT_EQ(all.forge, Forge::GitLab);
  EXPECT_EQ(all.timeline.at(0).kind, "review");
  // The author, in the last place, may be null but not missing; in the object form above, entries
  // without an author are fine.
  expect_text_cases<PullRequestTimelineEntry>({
      {R"(["1", "review", null, "", null, 3])", "invalid length 6, expected struct PullRequestTimelineEntry with 7 elements"},
  });
}

}  // namespace
