/*
 * Pins how pull request summaries, groups, refresh answers and their parts are read from JSON,
 * including the wording of the errors. The tests start from a minimal summary and add or spoil one
 * member at a time, then do the same for the array form, where position picks the field. Text
 * input and an already parsed value share most messages, and the cases where they differ are
 * checked through text_error and value_error separately. The last test covers the table of wire
 * strings that the enumerations rely on.
 */
#include "api/records/variant.h"
#include "api/records/pull_request.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// Also pasted into pullRequests arrays further down, so it has to stay one complete object. It
// leaves out baseBranch, which shows that this field has a default.
constexpr const char* kMinimal =
    R"({"number": 7, "title": "Fix", "url": "https://f/7", "status": "open", "branch": "fix", "updatedAt": 1000})";

// A summary with the given members after the six required ones.
std::string summary_with(std::string_view members) {
  // Dropping the last character removes the closing brace, so that more members can follow. The
  // argument needs at least one member and no leading comma, because the separator is added here;
  // with no member the result would end in a comma before the brace, which is not valid JSON.
  std::string s = kMinimal;
  s.pop_back();
  return s + ", " + std::string(members) + "}";
}

TEST(PullRequestSummary, MinimalAndFullRecords) {
  auto minimal = read_both<PullRequestSummary>(kMinimal);
  EXPECT_EQ(minimal.number, 7u);
  EXPECT_EQ(minimal.status, PullRequestStatus::Open);
  EXPECT_EQ(minimal.base_branch, "");
  // These are optionals, so a key that was left out is told apart from one that was sent with a
  // value.
  EXPECT_FALSE(minimal.author || minimal.author_avatar_url || minimal.checkout || minimal.conversation_id ||
               minimal.review_decision || minimal.checks || minimal.check_counts);
  // Flags and lists are not optional: a missing key reads as false or as an empty list, and
  // callers cannot tell it from one sent that way.
  EXPECT_FALSE(minimal.mine || minimal.review_requested);
  EXPECT_TRUE(minimal.failing_checks.empty() && minimal.reviews.empty());

  // Sets the optional members as well, and adds an unknown key with a nested value that has to be
  // skipped without disturbing the rest.
  auto full = read_both<PullRequestSummary>(summary_with(R"(
      "baseBranch": "main", "author": "ana", "authorAvatarUrl": "https://a", "checkout": {"spaceId": "s1", "name": "fix"},
      "conversationId": "c1", "reviewDecision": "changes-requested", "checks": "failing", "mine": true,
      "reviewRequested": true, "checkCounts": {"passed": 3, "failed": 1, "pending": 0},
      "failingChecks": [{"name": "lint", "url": "https://ci/1"}, {"name": "unit"}],
      "reviews": [{"author": "bo", "verdict": "commented"}, {"author": "cy", "verdict": "approved"}],
      "unknown": {"nested": [1, 2]})"));
  EXPECT_EQ(full.base_branch, "main");
  EXPECT_EQ(full.checkout, (PullRequestCheckout{"s1", "fix"}));
  EXPECT_EQ(full.review_decision, ReviewDecision::ChangesRequested);
  EXPECT_EQ(full.checks, ChecksState::Failing);
  EXPECT_TRUE(full.mine && full.review_requested);
  EXPECT_EQ(full.check_counts, (CheckCounts{3, 1, 0}));
  ASSERT_EQ(full.failing_checks.size(), 2u);
  EXPECT_FALSE(full.failing_checks[1].url);
  ASSERT_EQ(full.reviews.size(), 2u);
  EXPECT_EQ(full.reviews[0].verdict, ReviewVerdict::Commented);

  // For these six members null means the same as absent, so the record equals the minimal one. The
  // next test shows that baseBranch, mine, failingChecks and reviews refuse null although they too
  // may be absent.
  auto nulls = read_both<PullRequestSummary>(summary_with(
      R"("author": null, "checkout": null, "conversationId": null, "reviewDecision": null, "checks": null, "checkCounts": null)"));
  EXPECT_EQ(nulls, minimal);
}

TEST(PullRequestSummary, FailuresNameTheFieldAndTheStrings) {
  // The c_str() pointers refer to temporary strings that live until the end of this whole call;
  // moving the table into a variable of its own would leave them dangling. A missing field is
  // reported by the first absent one in field order, so a lone title yields number. Numbers must
  // be integers in range: 4294967295 is the largest u32 and 4294967296 is refused,
  // 9223372036854775808 is one past the largest i64, and 7.0 is refused as floating point although
  // its value is whole.
  expect_both_cases<PullRequestSummary>({
      {R"({"title": "t"})", "missing field `number`"},
      {R"({"number": 1, "title": "t", "url": "u", "status": "open", "branch": "b"})", "missing field `updatedAt`"},
      {summary_with(R"("baseBranch": null)").c_str(), "invalid type: null, expected a string"},
      {summary_with(R"("mine": null)").c_str(), "invalid type: null, expected a boolean"},
      {summary_with(R"("failingChecks": null)").c_str(), "invalid type: null, expected a sequence"},
      {summary_with(R"("reviews": null)").c_str(), "invalid type: null, expected a sequence"},
      {summary_with(R"("reviewDecision": "dismissed")").c_str(),
       "unknown variant `dismissed`, expected one of `approved`, `changes-requested`, `review-required`"},
      {summary_with(R"("checks": "success")").c_str(),
       "unknown variant `success`, expected one of `passing`, `failing`, `pending`"},
      {summary_with(R"("reviews": [{"author": "a", "verdict": "dismissed"}])").c_str(),
       "unknown variant `dismissed`, expected one of `approved`, `changes-requested`, `commented`"},
      {summary_with(R"("reviews": [{"author": "a"}])").c_str(), "missing field `verdict`"},
      {summary_with(R"("checkout": {"spaceId": "s"})").c_str(), "missing field `name`"},
      {summary_with(R"("checkCounts": {"passed": 1, "failed": 2})").c_str(), "missing field `pending`"},
      {summary_with(R"("checkCounts": {"passed": -1, "failed": 0, "pending": 0})").c_str(),
       "invalid value: integer `-1`, expected u32"},
      {summary_with(R"("checkCounts": {"passed": 4294967296, "failed": 0, "pending": 0})").c_str(),
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"number": 4294967296, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": 1})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"number": -1, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": 1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"number": 7.0, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": 1})",
       "invalid type: floating point `7.0`, expected u32"},
      {R"({"number": 1, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": -5})", ""},
      {R"({"number": 4294967295, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": -9223372036854775808})", ""},
      {R"({"number": 1, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": 9223372036854775807})", ""},
      {R"({"number": 1, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"number": 1, "title": "t", "url": "u", "status": "open", "branch": "b", "updatedAt": "5"})",
       "invalid type: string \"5\", expected i64"},
      {R"({"number": 1, "title": "t", "url": "u", "status": {"merged": null}, "branch": "b", "updatedAt": 1})", ""},
  });
  // The one-key object form is a text or a value rule of its own when it goes wrong.
  const char* merged_true =
      R"({"number": 1, "title": "t", "url": "u", "status": {"merged": true}, "branch": "b", "updatedAt": 1})";
  // A variant may be written as an object with its name as the single key, but the value under
  // that key has to be null; true is refused in both readers with the same words.
  EXPECT_EQ(text_error<PullRequestSummary>(merged_true), "invalid type: boolean `true`, expected unit");
  EXPECT_EQ(value_error<PullRequestSummary>(merged_true), "invalid type: boolean `true`, expected unit");
  const char* two_keys =
      R"({"number": 1, "title": "t", "url": "u", "status": {"open": null, "draft": null}, "branch": "b", "updatedAt": 1})";
  // The text reader expects the closing brace after the first key and stops at the comma, while
  // the value reader already holds the map and can complain about its number of keys.
  EXPECT_EQ(text_error<PullRequestSummary>(two_keys), "expected value");
  EXPECT_EQ(value_error<PullRequestSummary>(two_keys), "invalid value: map, expected map with a single key");
  // An answer cut off inside the enumeration.
  EXPECT_EQ(text_error<PullRequestSummary>(R"({"number": 1, "title": "t", "url": "u", "status": {"merged": null)"),
            "EOF while parsing an object");
  // Here the input ends before the variant has begun, so a value is what is missing, not the end
  // of an object.
  EXPECT_EQ(text_error<PullRequestSummary>(R"({"number": 1, "title": "t", "url": "u", "status": )"), "EOF while parsing a value");
  const char* null_status = R"({"number": 1, "title": "t", "url": "u", "status": null, "branch": "b", "updatedAt": 1})";
  // Status is required and is not an optional, so null cannot stand for a missing status. The two
  // readers word this differently.
  EXPECT_EQ(text_error<PullRequestSummary>(null_status), "expected value");
  EXPECT_EQ(value_error<PullRequestSummary>(null_status), "invalid type: null, expected string or map");
  // The object form with null under the key gives the same variant as the plain string "merged".
  EXPECT_EQ(read_both<PullRequestSummary>(
                R"({"number": 1, "title": "t", "url": "u", "status": {"merged": null}, "branch": "b", "updatedAt": 1})")
                .status,
            PullRequestStatus::Merged);
}

TEST(PullRequestSummary, PositionalForm) {
  // Ten elements are the shortest array accepted: the tenth is checkout, which may be null but
  // must be present. The eight fields after it fall back to their defaults.
  auto ten = read_both<PullRequestSummary>(R"([7, "Fix", "https://f/7", "draft", "fix", "main", null, null, 1000, null])");
  EXPECT_EQ(ten.status, PullRequestStatus::Draft);
  EXPECT_EQ(ten.base_branch, "main");
  EXPECT_FALSE(ten.mine);
  EXPECT_TRUE(ten.reviews.empty());
  // The length in the message is the zero-based place of the first missing element that has no
  // default, not the number of elements sent. Seven elements leave places 7 and 8 empty; place 7,
  // the avatar URL, has a default, so the failure is reported at place 8, updatedAt, as length 8.
  // Nine elements stop at place 9, checkout.
  expect_both_cases<PullRequestSummary>({
      {R"([7, "Fix", "u", "open", "fix", "main", null, null, 1000])",
       "invalid length 9, expected struct PullRequestSummary with 18 elements"},
      {R"([7, "Fix", "u", "open", "fix", "main", null])",
       "invalid length 8, expected struct PullRequestSummary with 18 elements"},
      {R"([7, "Fix", "u", "open", "fix", "main", null, null, 1000, ["s", "n"], "c", "approved", "passing", true, false,
           [1, 2, 3], [["lint", null]], [["bo", "commented"]]])",
       ""},
  });
}

TEST(PullRequestGroup, DefaultsRequiredFieldsAndForge) {
  // An absent forge means GitHub, so a group from a sender that does not name its forge still
  // reads.
  auto bare = read_both<PullRequestGroup>(R"({"spaceId": "s1", "pullRequests": []})");
  EXPECT_EQ(bare.forge, Forge::GitHub);
  EXPECT_FALSE(bare.error || bare.refreshed_at);
  EXPECT_EQ(read_both<PullRequestGroup>(R"({"spaceId": "s1", "pullRequests": [], "error": null, "refreshedAt": null})"), bare);
  // The keys come in a different order than in the other cases, because only the array form
  // depends on order.
  auto lab = read_both<PullRequestGroup>(
      std::string(R"({"forge": "gitlab", "error": "gone", "refreshedAt": 5, "spaceId": "s", "pullRequests": [)") +
      kMinimal + "]}");
  EXPECT_EQ(lab.forge, Forge::GitLab);
  EXPECT_EQ(lab.error, "gone");
  EXPECT_EQ(lab.refreshed_at, 5);
  ASSERT_EQ(lab.pull_requests.size(), 1u);

  // The third element has to be there, even as null; with two the read fails with length 2. The
  // last two places, forge among them, may be left off.
  auto positional = read_both<PullRequestGroup>(R"(["s", [], null])");
  EXPECT_EQ(positional.forge, Forge::GitHub);
  EXPECT_FALSE(positional.refreshed_at);

  // An error inside a nested summary comes through unchanged, without the path that led to it: the
  // last case reports number, not pullRequests.
  expect_both_cases<PullRequestGroup>({
      {R"({"pullRequests": []})", "missing field `spaceId`"},
      {R"({"spaceId": "s"})", "missing field `pullRequests`"},
      {"{}", "missing field `spaceId`"},
      {R"({"spaceId": "s", "pullRequests": null})", "invalid type: null, expected a sequence"},
      {R"({"spaceId": "s", "pullRequests": [], "forge": "GitHub"})",
       "unknown variant `GitHub`, expected `github` or `gitlab`"},
      {R"({"spaceId": "s", "pullRequests": [], "refreshedAt": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"(["s", []])", "invalid length 2, expected struct PullRequestGroup with 5 elements"},
      {R"({"spaceId": "s", "pullRequests": [{"title": "t"}]})", "missing field `number`"},
  });
  const char* null_forge = R"({"spaceId": "s", "pullRequests": [], "forge": null})";
  // The default for forge covers an absent key only; an explicit null is an error.
  EXPECT_EQ(text_error<PullRequestGroup>(null_forge), "expected value");
  EXPECT_EQ(value_error<PullRequestGroup>(null_forge), "invalid type: null, expected string or map");
  EXPECT_EQ(text_error<PullRequestGroup>(R"({"spaceId": "s", "spaceId": "t", "pullRequests": []})"),
            "duplicate field `spaceId`");
}

TEST(PullRequestGroup, ListingAndRefreshAnswers) {
  // The second group sets its own forge, which shows that the value belongs to one group and not
  // to the listing.
  std::string listing = std::string(R"([{"spaceId": "a", "pullRequests": [)") + kMinimal +
                        R"(]}, {"spaceId": "b", "pullRequests": [], "forge": "gitlab"}])";
  auto groups = PullRequestGroup::list_from_json(listing);
  ASSERT_TRUE(groups.ok());
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[1].forge, Forge::GitLab);
  auto object = PullRequestGroup::list_from_json("{}");
  ASSERT_FALSE(object.ok());
  // List errors carry a position after the message. A wrong outer type is reported at column 0,
  // before any character has been consumed.
  EXPECT_EQ(object.error().message, "invalid type: map, expected a sequence at line 1 column 0");

  // One bad summary anywhere fails the whole listing.
  auto bad = PullRequestGroup::list_from_json(
      R"([{"spaceId": "a", "pullRequests": []}, {"spaceId": "b", "pullRequests": [{"number": 1}]}])");
  ASSERT_FALSE(bad.ok());
  // The position is cut off before the comparison, so that the case does not depend on the exact
  // column; the next line checks separately that a position is there.
  EXPECT_EQ(without_position(bad.error().message), "missing field `title`");
  EXPECT_NE(bad.error().message.find(" at line 1 column "), std::string::npos);
}

TEST(PullRequestGroup, WholeAnswerRules) {
  // Columns count from 1: the first array takes columns 1 and 2, the space is 3, and the second
  // array starts at 4, where the reader stops.
  auto trailing = PullRequestGroup::list_from_json("[] []");
  ASSERT_FALSE(trailing.ok());
  EXPECT_EQ(trailing.error().message, "trailing characters at line 1 column 4");
  // Whitespace before and after the answer is allowed, unlike a second value.
  EXPECT_TRUE(PullRequestGroup::list_from_json(" [] \n\t").ok());
  // An unknown key is skipped with its whole value, however it nests.
  EXPECT_TRUE(PullRequestGroup::list_from_json(R"([{"spaceId": "s", "extra": [{"a": [[{}]]}, "]"], "pullRequests": []}])").ok());
}

TEST(RefreshedPullRequests, ObjectAndArrayForms) {
  // Both fields are optional, so an empty object is a valid answer with neither an error nor a
  // time.
  auto empty = read_value_ok<RefreshedPullRequests>("{}");
  EXPECT_FALSE(empty.error || empty.refreshed_at);
  EXPECT_EQ(read_value_ok<RefreshedPullRequests>("[null]"), empty);
  auto set = read_value_ok<RefreshedPullRequests>(R"({"error": "no token", "refreshedAt": 12})");
  EXPECT_EQ(set.error, "no token");
  EXPECT_EQ(set.refreshed_at, 12);
  // The array form is stricter than the object: the first element must be present, though null
  // will do, while the second may be left off.
  EXPECT_EQ(value_error<RefreshedPullRequests>("[]"),
            "invalid length 0, expected struct RefreshedPullRequests with 2 elements");
  // Surplus elements are counted in the value reader, where the whole array is known: three where
  // two belong gives length 3.
  EXPECT_EQ(value_error<RefreshedPullRequests>("[null, 1, 2]"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_error<RefreshedPullRequests>("\"x\""),
            "invalid type: string \"x\", expected struct RefreshedPullRequests");
}

TEST(PullRequestParts, CheckoutCountsFailingChecksAndReviews) {
  EXPECT_EQ(read_both<PullRequestCheckout>(R"({"spaceId": "s", "name": "n"})"),
            read_both<PullRequestCheckout>(R"(["s", "n"])"));
  // Zero counts equal a value-initialized CheckCounts, so the counts cannot show whether checks
  // were reported; the summary's optional check_counts does that.
  EXPECT_EQ(read_both<CheckCounts>(R"({"passed": 0, "failed": 0, "pending": 0})"), CheckCounts{});
  EXPECT_EQ(read_both<FailingCheck>(R"({"name": "lint"})"), read_both<FailingCheck>(R"({"name": "lint", "url": null})"));
  // In an array the null for url has to be written out; leaving it off fails with length 1 below.
  EXPECT_EQ(read_both<FailingCheck>(R"(["lint", null])"), (FailingCheck{"lint", std::nullopt}));
  EXPECT_EQ(read_both<PullRequestReview>(R"(["bo", {"commented": null}])").verdict, ReviewVerdict::Commented);

  expect_both_cases<PullRequestCheckout>({
      {R"({"spaceId": "s"})", "missing field `name`"},
      {R"("s")", "invalid type: string \"s\", expected struct PullRequestCheckout"},
  });
  // The same surplus element has two messages: the value reader counts three elements, while the
  // text reader expects the array to close after the second and finds more characters.
  EXPECT_EQ(value_error<PullRequestCheckout>(R"(["a", "b", "c"])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(text_error<PullRequestCheckout>(R"(["a", "b", "c"])"), "trailing characters");
  expect_both_cases<FailingCheck>({{R"(["lint"])", "invalid length 1, expected struct FailingCheck with 2 elements"}});
  // A variant has to be a string or a one-key object, so an array around a valid name is refused.
  const char* listed = R"({"author": "a", "verdict": ["commented"]})";
  EXPECT_EQ(text_error<PullRequestReview>(listed), "expected value");
  EXPECT_EQ(value_error<PullRequestReview>(listed), "invalid type: sequence, expected string or map");
}

TEST(PullRequestEnums, WireStringsMatchExactly) {
  // wire_name and match_variant go in opposite directions over the same strings, so a new variant
  // needs its string to agree in both.
  EXPECT_EQ(wire_name(PullRequestStatus::Merged), "merged");
  EXPECT_EQ(wire_name(ReviewDecision::ReviewRequired), "review-required");
  EXPECT_EQ(wire_name(ChecksState::Pending), "pending");
  EXPECT_EQ(wire_name(Forge::GitLab), "gitlab");
  EXPECT_EQ(wire_name(ReviewVerdict::ChangesRequested), "changes-requested");
  EXPECT_EQ(*match_variant<PullRequestStatus>("closed"), PullRequestStatus::Closed);
  EXPECT_EQ(*match_variant<Forge>("github"), Forge::GitHub);
  // Matching is by exact case, and its message has no position, since there is no surrounding text
  // to point into.
  auto upper = match_variant<Forge>("GitHub");
  ASSERT_FALSE(upper.ok());
  // Two choices are joined with "or"; longer lists, as for the status below, read "expected one
  // of" with commas.
  EXPECT_EQ(upper.error().message, "unknown variant `GitHub`, expected `github` or `gitlab`");
  EXPECT_EQ(match_variant<PullRequestStatus>("gone").error().message,
            "unknown variant `gone`, expected one of `open`, `draft`, `merged`, `closed`");
}

}  // namespace
