// The issue page's plain logic: identifiers and the crumb, the texts a save sends, and the
// timeline's order and sentences.
#include <gtest/gtest.h>

#include "state/issue_page/page.h"

namespace {

using issue_page::Texts;

// The cases sit on both sides of each limit: a one-letter or seven-character key is refused, nine
// digits pass and ten do not. A key may contain a digit, as ENG2 does, but not begin with one.
TEST(IssueIdentifier, AcceptsKeyAndNumberWithinTheirLengths) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"AB-1", 1},           {"ENG2-123456789", 123456789}, {"A-1", std::nullopt},     {"ABCDEFG-1", std::nullopt},
      {"1AB-3", std::nullopt}, {"AB-", std::nullopt},       {"AB-1234567890", std::nullopt}, {"AB-x1", std::nullopt},
      {"AB", std::nullopt},  {"A_B-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(issues::parse_identifier(c.text), c.want) << c.text;
}

// The three sources are tried in order, and the list entry matches by identifier in either case or
// by id. With neither a loaded issue nor a match, the reference itself is shown only if it has the
// form of an identifier; otherwise the crumb is empty.
TEST(IssueCrumb, PrefersLoadedThenListEntryThenIdentifierForm) {
  api::IssueEntry listed;
  listed.id = "i-9";
  listed.identifier = "eng-12";
  const std::vector<api::IssueEntry> list{listed};
  EXPECT_EQ(issue_page::crumb_label(nullptr, "ENG-12", list), "eng-12");  // the entry's own case
  EXPECT_EQ(issue_page::crumb_label(nullptr, "i-9", list), "eng-12");
  EXPECT_EQ(issue_page::crumb_label(nullptr, "ENG-12", {}), "ENG-12");
  EXPECT_EQ(issue_page::crumb_label(nullptr, "some-uuid-like-thing", {}), "");
  api::IssueEntry loaded;
  loaded.identifier = "DEMO-1";
  EXPECT_EQ(issue_page::crumb_label(&loaded, "ENG-12", list), "DEMO-1");
}

// A failure may carry a status or only a text, and either can mark the issue as missing. The 500
// shows that a refusal alone is not enough.
TEST(IssueLoadFailure, NotFoundByStatusOrText) {
  EXPECT_TRUE(issue_page::is_not_found(api::Failure(api::ApiError::refused(404, "gone"))));
  EXPECT_TRUE(issue_page::is_not_found(api::Failure(std::string("issue not found"))));
  EXPECT_FALSE(issue_page::is_not_found(api::Failure(api::ApiError::refused(500, "boom"))));
}

// The flag says whether the description was edited. While it is false the passed description is
// ignored and the synced one is kept, so a save cannot overwrite the body with text nobody
// changed.
TEST(IssueTexts, BlankTitleKeepsSyncedAndOnlyEditedDescriptionIsRead) {
  const Texts synced{"Old", "Body"};
  EXPECT_EQ(issue_page::current_texts("   ", false, "ignored", synced), (Texts{"Old", "Body"}));
  // A no-break space and an em space also count as blank, so a check for ASCII spaces alone would
  // fail here.
  EXPECT_EQ(issue_page::current_texts("\u00A0\u2003", false, "", synced).title, "Old");
  EXPECT_EQ(issue_page::current_texts(" New ", false, "ignored", synced), (Texts{" New ", "Body"}));  // not trimmed
  EXPECT_EQ(issue_page::current_texts("Old", true, "Edited", synced), (Texts{"Old", "Edited"}));
  // Breaks are removed, not replaced by spaces, and CR and LF both go.
  EXPECT_EQ(issue_page::without_breaks("a\r\nb\nc"), "abc");
}

TEST(IssueTexts, PatchCarriesOnlyWhatDiffers) {
  const Texts synced{"T", "C"};
  auto title_only = issue_page::text_patch({"T2", "C"}, synced);
  EXPECT_EQ(title_only.title, std::optional<std::string>("T2"));
  EXPECT_FALSE(title_only.content);
  auto content_only = issue_page::text_patch({"T", "C2"}, synced);
  EXPECT_FALSE(content_only.title);
  EXPECT_EQ(content_only.content, std::optional<std::string>("C2"));
  // Equal texts leave both fields unset, which serialises to an empty object rather than to nulls.
  EXPECT_EQ(issue_page::text_patch(synced, synced).to_json(), "{}");
}

// Items are ordered by time; at equal times activity comes before comments, and entries of one
// kind keep their input order.
TEST(IssueTimeline, SkipsContentEditsAndSortsStablyActivityFirst) {
  auto act = [](std::string type, std::int64_t at) {
    api::IssueActivity a;
    a.type = std::move(type);
    a.at = at;
    return a;
  };
  std::vector<api::IssueActivity> activity{act("status", 30), act("content", 10), act("created", 10), act("title", 30)};
  api::IssueComment c;
  c.created_at = 30;
  std::vector<api::IssueComment> comments{c, c};
  // The second comment becomes the oldest item, so the result must begin with index 1 of the
  // comments.
  comments[1].created_at = 5;
  using I = issue_page::TimelineItem;
  // Each item holds the time, whether it is a comment, and an index into its own input list.
  // Indices count the unfiltered list: "created" keeps 2 although the "content" entry before it is
  // dropped. At time 30 come activities 0 and 3, then comment 0.
  EXPECT_EQ(issue_page::timeline(activity, comments),
            (std::vector<I>{{5, true, 1}, {10, false, 2}, {30, false, 0}, {30, false, 3}, {30, true, 0}}));
  EXPECT_TRUE(issue_page::timeline({}, {}).empty());
}

TEST(IssueActivityText, SentencesByKind) {
  using O = std::optional<std::string>;
  struct Case {
    const char* kind;
    O from, to;
    bool studio;
    const char* want;
  };
  // A missing old status reads as a dash, and a status such as "blocked" appears as given while
  // "done" gets its label. For merges the prefix picks the noun, "!" for MR and "#" for PR, and
  // the studio flag turns "!7" into an Update. The last row has neither value and reads as its
  // bare kind.
  const Case cases[] = {
      {"status", std::nullopt, "done", false, "moved it from \u2014 to Done"},
      {"status", "done", "blocked", false, "moved it from Done to blocked"},
      {"title", std::nullopt, "Fix login", false, "renamed it to \u201CFix login\u201D"},
      {"pr-merged", std::nullopt, "!7", false, "saw MR !7 merged"},
      {"pr-merged", std::nullopt, "!7", true, "saw Update !7 merged"},
      {"pr-merged", std::nullopt, "#7", false, "saw PR #7 merged"},
      {"link-removed", "docs", "other", false, "unlinked docs"},
      {"due", std::nullopt, std::nullopt, false, "removed the due date"},
      {"parent", std::nullopt, "i-2", false, "made it a sub-issue"},
      {"agent-started", std::nullopt, std::nullopt, false, "started an agent"},
      {"moved", std::nullopt, std::nullopt, false, "moved"},
  };
  for (const auto& c : cases) EXPECT_EQ(issues::activity_text(c.kind, c.from, c.to, c.studio), c.want) << c.kind;
  EXPECT_EQ(issue_page::actor_name("owner"), "You");
  EXPECT_EQ(issue_page::actor_name("system"), "corvex");
  // The match is case-sensitive: "Owner" is not "owner" and falls to the general name.
  EXPECT_EQ(issue_page::actor_name("Owner"), "An agent");
}

}  // namespace

namespace {

TEST(EntityRef, KindAndThirtySixHexOrHyphens) {
  const std::string uuid = "0123abcd-0123-ABCD-0123-0123456789ab";
  auto issue = issue_view::parse_entity_ref("issue:" + uuid);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->first, "issue");
  EXPECT_EQ(issue->second, uuid);
  // Only the length and the characters are checked, not the grouping of a UUID, so 36 hyphens
  // pass.
  EXPECT_TRUE(issue_view::parse_entity_ref("doc:" + std::string(36, '-')));
  // These cover a capitalised kind, an unknown kind, 35 and 37 characters, a short id with a
  // second colon, no kind at all, and 36 characters ending in a non-hex letter.
  for (const std::string& bad : std::vector<std::string>{"Issue:" + uuid, "page:" + uuid, "issue:" + uuid.substr(1), "issue:" + uuid + "a",
                                std::string("doc:abc:def"), uuid, "issue:" + uuid.substr(1) + "g"})
    EXPECT_FALSE(issue_view::parse_entity_ref(bad)) << bad;
}

}  // namespace
