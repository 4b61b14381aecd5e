/*
 * Covers what a review screen reads and writes: comment threads, commits, the branch listing and
 * the branch a space starts from. Reading goes from JSON text to records, with the exact error
 * message checked for bad input. The derived answers, a thread's location label and a listing's
 * default base, are checked on records that were just read. BranchSource is tested in the other
 * direction, from record to JSON text.
 */
#include "api/records/branch.h"
#include "api/records/variant.h"
#include "api/records/review.h"
#include "../support/records.h"
#include "json/json.h"

namespace {
using namespace api;
using namespace records_test;

// The base text is left open after its last member, and the brace is added here. Members therefore
// bring their own leading comma, and an empty argument still gives a complete thread.
std::string thread_with(std::string_view members) {
  return std::string(R"({"id": "t", "path": "src/a.rs", "side": "new", "resolved": false, "outdated": false, "placed": true, "comments": [])") +
         std::string(members) + "}";
}

TEST(PullRequestThread, ThreadsCommentsAndLocations) {
  // The first comment has neither author nor url and the second has both, which separates the
  // fallback login from a real one.
  auto threads = PullRequestThread::list_from_json(R"([{"id": "t", "path": "src/a.rs", "side": "new", "line": 5, "startLine": 3,
      "resolved": true, "outdated": false, "placed": true,
      "comments": [{"id": "c", "body": "hm", "createdAt": -4},
                   {"id": "d", "author": {"login": "ana", "avatarUrl": "a"}, "body": "", "createdAt": 1, "url": "u"}]}])");
  ASSERT_TRUE(threads.ok());
  ASSERT_EQ(threads->size(), 1u);
  const auto& t = (*threads)[0];
  EXPECT_EQ(t.location(), "lines 3–5");
  ASSERT_EQ(t.comments.size(), 2u);
  EXPECT_FALSE(t.comments[0].author || t.comments[0].url);
  EXPECT_EQ(t.comments[0].created_at, -4);
  EXPECT_EQ(login_or_ghost(t.comments[0].author), "ghost");
  EXPECT_EQ(login_or_ghost(t.comments[1].author), "ana");
  EXPECT_TRUE(PullRequestThread::list_from_json("[]")->empty());

  const std::pair<std::string, const char*> locations[] = {
      {thread_with(""), "outdated"},
      {thread_with(R"(, "line": null)"), "outdated"},
      {thread_with(R"(, "startLine": 2)"), "outdated"},
      {thread_with(R"(, "line": 5, "startLine": 5)"), "line 5"},
      {thread_with(R"(, "line": 5)"), "line 5"},
  };
  for (const auto& [text, where] : locations) EXPECT_EQ(read_text_ok<PullRequestThread>(text).location(), where) << text;
  auto old_side = read_text_ok<PullRequestThread>(
      R"({"id": "t", "path": "p", "side": {"old": null}, "line": 9, "resolved": true, "outdated": true, "placed": false, "comments": []})");
  EXPECT_EQ(old_side.side, ThreadSide::Old);
  EXPECT_EQ(old_side.location(), "old line 9");
  // The label is worked out from the current fields at each call, so changing them on a record
  // already read changes the answer.
  old_side.line.reset();
  EXPECT_EQ(old_side.location(), "old outdated");
  old_side.line = 7;
  old_side.start_line = 4;
  EXPECT_EQ(old_side.location(), "old lines 4–7");
}

TEST(PullRequestThread, Failures) {
  // A second side is refused as a duplicate before its value is looked at, so "left" gets no
  // variant error there, while on its own it does. Missing fields are reported in field order:
  // with id and path present, side comes first. In the array form line and startLine may be null,
  // but the comments in the ninth place cannot be left off.
  expect_text_cases<PullRequestThread>({
      {R"({"id": "t", "path": "p", "side": "new", "resolved": false, "outdated": false, "placed": true})", "missing field `comments`"},
      {R"({"path": "p"})", "missing field `id`"},
      {R"({"id": "t", "path": "p", "resolved": false})", "missing field `side`"},
      {thread_with(R"(, "side": "left")").c_str(), "duplicate field `side`"},
      {R"({"id": "t", "path": "p", "side": "left", "resolved": false, "outdated": false, "placed": true, "comments": []})",
       "unknown variant `left`, expected `old` or `new`"},
      {R"({"id": "t", "path": "p", "side": "Old", "resolved": false, "outdated": false, "placed": true, "comments": []})",
       "unknown variant `Old`, expected `old` or `new`"},
      {R"({"id": "t", "path": "p", "side": null, "resolved": false, "outdated": false, "placed": true, "comments": []})",
       "expected value"},
      {R"({"id": "t", "path": "p", "side": "new", "resolved": false, "outdated": false, "placed": true, "comments": null})",
       "invalid type: null, expected a sequence"},
      {thread_with(R"(, "line": -1)").c_str(), "invalid value: integer `-1`, expected u32"},
      {R"(["t", "p", "new", 1, null, false, false, true])", "invalid length 8, expected struct PullRequestThread with 9 elements"},
      {R"(["t", "p", "new", null, null, false, false, true, [["c", null, "b", 1, null]]])", ""},
  });
  // The url in the fifth place must be present in an array, if only as null, although an object
  // may omit it.
  expect_text_cases<ThreadComment>({
      {R"(["c", null, "b", 1])", "invalid length 4, expected struct ThreadComment with 5 elements"},
      {R"({"author": null})", "missing field `id`"},
      {R"({"id": "c", "createdAt": 1})", "missing field `body`"},
      {R"({"id": "c", "body": "b", "createdAt": 1.5})", "invalid type: floating point `1.5`, expected i64"},
  });
}

TEST(PullRequestCommitEntry, DefaultsAndFailures) {
  // The first commit has just the three required fields, and the second adds the others, with one
  // author as an object and one as an array.
  auto commits = PullRequestCommitEntry::list_from_json(R"([{"sha": "a1", "title": "Fix", "authoredAt": -1},
      {"sha": "b2", "title": "Add", "body": "more", "authoredAt": 5, "additions": 3, "deletions": 1, "files": 3,
       "authors": [{"name": "Ana", "email": "a@x", "login": null}, ["Bo", "b@x", "bo", "https://a"]]}])");
  ASSERT_TRUE(commits.ok());
  ASSERT_EQ(commits->size(), 2u);
  const auto& bare = (*commits)[0];
  EXPECT_EQ(bare.body, "");
  EXPECT_TRUE(bare.authors.empty());
  EXPECT_EQ(bare.authored_at, -1);
  EXPECT_EQ(bare.additions + bare.deletions + bare.files, 0u);
  const auto& full = (*commits)[1];
  EXPECT_EQ(full.files, 3u);
  ASSERT_EQ(full.authors.size(), 2u);
  EXPECT_FALSE(full.authors[0].login);
  EXPECT_EQ(full.authors[1].avatar_url, "https://a");
  // Body and authors have defaults but stand before authoredAt, so an array has to fill their
  // places to reach it. The three counts after it can be dropped.
  EXPECT_EQ(read_text_ok<PullRequestCommitEntry>(R"(["a1", "Fix", "", [], -1])"), bare);

  // Files is a count and not a list of paths, so an array is refused. For the two-element array,
  // places 2 and 3 have defaults and authoredAt at place 4 is the first required one missing,
  // hence length 4.
  expect_text_cases<PullRequestCommitEntry>({
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "files": ["a.rs"]})", "invalid type: sequence, expected u32"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "additions": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "additions": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"sha": "a", "title": "t", "authoredAt": "1"})", "invalid type: string \"1\", expected i64"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "body": null})", "invalid type: null, expected a string"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "authors": null})", "invalid type: null, expected a sequence"},
      {R"({"sha": "a", "title": "t", "authoredAt": 1, "authors": [{"name": "Ana"}]})", "missing field `email`"},
      {R"({"title": "t"})", "missing field `sha`"},
      {R"({"sha": "a", "title": "t"})", "missing field `authoredAt`"},
      {R"(["a", "t"])", "invalid length 4, expected struct PullRequestCommitEntry with 8 elements"},
  });
  // The first commit is valid, yet the call gives an error and no partial list, because an author
  // of the second lacks an email.
  auto bad = PullRequestCommitEntry::list_from_json(
      R"([{"sha": "a", "title": "t", "authoredAt": 1}, {"sha": "b", "title": "t", "authoredAt": 1, "authors": [{"name": "x"}]}])");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(without_position(bad.error().message), "missing field `email`");
  // An author given as an object may omit login and avatarUrl, but the array form needs its four
  // places filled.
  expect_text_cases<CommitPerson>({{R"(["Ana", "a@x", null])", "invalid length 3, expected struct CommitPerson with 4 elements"}});
}

TEST(BranchListing, ListingsAndLabels) {
  auto empty = read_text_ok<BranchListing>(R"({"local": [], "remotes": []})");
  EXPECT_FALSE(empty.current);
  EXPECT_TRUE(empty.local.empty() && empty.remotes.empty());
  EXPECT_EQ(read_text_ok<BranchListing>(R"({"current": null, "local": [], "remotes": []})"), empty);
  // With no remote chosen and no current branch, the base falls back to "HEAD".
  EXPECT_EQ(empty.default_base(nullptr), "HEAD");

  auto listing = read_text_ok<BranchListing>(R"({"current": "main", "local": [
      {"name": "main", "checkedOutAt": "/w/repo"}, {"name": "fix", "checkedOutAt": "/w/wt/fix-1/", "upstream": "origin/fix"},
      {"name": "old"}],
    "remotes": [{"name": "origin", "defaultBranch": "trunk", "branches": ["trunk", "fix"]}, {"name": "fork", "branches": []}]})");
  ASSERT_EQ(listing.local.size(), 3u);
  EXPECT_FALSE(listing.local[2].checked_out_at || listing.local[2].upstream);
  // The path is kept as sent, with its trailing slash, so code that compares it with another path
  // has to allow for that.
  EXPECT_EQ(listing.local[1].checked_out_at, std::optional<std::string>("/w/wt/fix-1/"));
  ASSERT_EQ(listing.remotes.size(), 2u);
  EXPECT_FALSE(listing.remotes[1].default_branch);
  // A chosen remote wins over the current branch, and its name is put before the branch: origin
  // with default trunk gives "origin/trunk". The fork names no default branch and gives
  // "fork/main". Without a remote the current branch is used as it is.
  EXPECT_EQ(listing.default_base(&listing.remotes[0]), "origin/trunk");
  EXPECT_EQ(listing.default_base(&listing.remotes[1]), "fork/main");
  EXPECT_EQ(listing.default_base(nullptr), "main");

  // Current may be absent in an object, but local and remotes are required and neither accepts
  // null. In an array current takes the first place, so null has to be written there. Branch names
  // inside a remote are checked one by one, and a single number or null fails the listing.
  expect_text_cases<BranchListing>({
      {R"({"local": []})", "missing field `remotes`"},
      {"{}", "missing field `local`"},
      {R"({"local": null, "remotes": []})", "invalid type: null, expected a sequence"},
      {R"({"local": [], "remotes": [{"name": "o", "branches": [1]}]})", "invalid type: integer `1`, expected a string"},
      {R"({"local": [], "remotes": [{"name": "o", "branches": [null]}]})", "invalid type: null, expected a string"},
      {R"({"local": [], "remotes": [{"name": "o", "branches": null}]})", "invalid type: null, expected a sequence"},
      {R"({"local": [], "remotes": [{}]})", "missing field `name`"},
      {R"({"local": [{"checkedOutAt": "/w"}], "remotes": []})", "missing field `name`"},
      {R"([null, []])", "invalid length 2, expected struct BranchListing with 3 elements"},
      {R"([null, [["main", null, null]], [["o", null, []]]])", ""},
  });
}

TEST(BranchSource, WrittenWithKindFirst) {
  // The whole text is compared, so member order and the lack of spaces are part of the check: kind
  // comes first, then the fields of that kind.
  EXPECT_EQ(json::to_text(BranchSource(LocalBranchSource{"main"}).to_value()),
            R"({"kind":"local","branch":"main"})");
  EXPECT_EQ(json::to_text(BranchSource(RemoteBranchSource{"origin", "fix/a"}).to_value()),
            R"({"kind":"remote","remote":"origin","branch":"fix/a"})");
  // An empty branch name is still written and not dropped, so a reader finds the same members in
  // each new-branch source.
  EXPECT_EQ(json::to_text(BranchSource(NewBranchSource{"", "HEAD"}).to_value()),
            R"({"kind":"new","branch":"","base":"HEAD"})");
  // The value can be placed inside a larger object before it is turned into text. Quotes in the
  // branch name are escaped once, when the whole body is written.
  json::Value body = json::Value::object({{"source", BranchSource(NewBranchSource{"x \"y\"", "origin/main"}).to_value()}});
  EXPECT_EQ(json::to_text(body), R"({"source":{"kind":"new","branch":"x \"y\"","base":"origin/main"}})");
}

}  // namespace
