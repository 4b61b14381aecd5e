// The plain logic behind the issue page's properties: match ranking, sub-issues and parent
// candidates, label toggles and colours, due dates, and the links' names and edits.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "state/issue_page/links.h"
#include "state/issue_page/page.h"

namespace {

// The identifier is made from the id, so "b" becomes "E-b". Status and workspace have defaults, so
// a case spells out just the field that should make an issue count or drop out.
api::IssueEntry entry(std::string id, std::optional<std::string> parent, api::IssueStatus status = api::IssueStatus::Todo,
                      std::string workspace = "w") {
  api::IssueEntry e;
  e.id = std::move(id);
  e.identifier = "E-" + e.id;
  e.parent_id = std::move(parent);
  e.status = status;
  e.workspace_id = std::move(workspace);
  return e;
}

// Comparing ids checks both which issues came back and in what order, and a failure prints names
// instead of addresses.
std::vector<std::string> ids(const std::vector<const api::IssueEntry*>& list) {
  std::vector<std::string> out;
  for (const auto* e : list) out.push_back(e->id);
  return out;
}

// The ranks rise as the match loosens: 0 at the start of the text, 1 at the start of a later word,
// 2 at the start of an alias, 3 in the middle, 4 for letters that are in order but apart.
TEST(MatchRank, RanksByWhereTheQueryMatches) {
  struct Case {
    const char* query;
    const char* text;
    std::vector<std::string> aliases;
    // Empty means no match, which differs from 0, the rank of a match at the very start.
    std::optional<std::uint8_t> want;
  };
  // "rev" takes r and e from "Rebase" and v from "over", so it ranks 4; "zz" finds nothing in
  // "Heading" and gets no rank. A blank query matches with rank 0.
  const Case cases[] = {
      {"rev", "Code review", {}, 1},
      {"rev", "Prereview", {}, 3},
      {"rev", "Rebase over", {}, 4},
      {"code", "Code review", {}, 0},
      {"sub", "Heading 2", {"subtitle"}, 2},
      {"new doc", "new document", {}, 0},
      {"new doc", "a new document", {}, 3},  // a query with a space never matches a word
      {"doc", "link-to/doc", {}, 1},          // "-" and "/" split words
      {"   ", "anything", {}, 0},
      {"zz", "Heading", {}, std::nullopt},
      {"cafe", "Le Café", {}, 1},              // the text loses its accent
      {"\u00C9t", "\u00E9t\u00E9", {}, std::nullopt},  // an upper-case É keeps it, the text's é does not
      {"\u00F1", "\u00F1and\u00FA", {}, 0},    // ñ is not folded
  };
  // The rows share this line, so a failure has to print its query and text to be told apart.
  for (const auto& c : cases) EXPECT_EQ(issue_view::match_rank(c.query, c.text, c.aliases), c.want) << c.query << " / " << c.text;
}

TEST(SubIssues, DirectChildrenOnlyAndFinishedCount) {
  const std::vector<api::IssueEntry> list = {entry("a", std::nullopt), entry("b", "a", api::IssueStatus::Done),
                                             entry("c", "b"), entry("d", "a", api::IssueStatus::Canceled),
                                             entry("e", "a")};
  // The result points at issues instead of copying them, so the list must outlive it.
  auto subs = issues::sub_issues(list, list[0]);
  EXPECT_EQ(ids(subs), (std::vector<std::string>{"b", "d", "e"}));  // not the grandchild c
  std::size_t finished = 0;
  for (const auto* s : subs) finished += issues::is_finished(s->status);
  EXPECT_EQ(finished, 2u);
  EXPECT_TRUE(issues::sub_issues({}, list[0]).empty());
}

// A descendant chosen as parent would close a loop in the tree. The first list holds a loop
// already, so the search for descendants must also end when the parents lead back to the start.
TEST(ParentCandidates, NeverTheIssueOrItsDescendantsAndAtMostThirtyOpenOnes) {
  // The grandchild comes before the child; the child points back at x's parent chain (a cycle).
  std::vector<api::IssueEntry> list = {entry("gc", "c"), entry("x", "c2"), entry("c", "x"), entry("c2", "gc"),
                                       entry("done", std::nullopt, api::IssueStatus::Done),
                                       entry("other", std::nullopt, api::IssueStatus::Todo, "w2"), entry("ok", std::nullopt)};
  // c names x, gc names c and c2 names gc, so all three are below x. Since gc is listed before c,
  // one pass in list order would miss it. Then "done" is finished and "other" is in workspace w2,
  // which leaves "ok".
  EXPECT_EQ(ids(issues::parent_candidates(list[1], list)), (std::vector<std::string>{"ok"}));

  // The issue itself heads its own list and must be left out; the forty others are all open.
  std::vector<api::IssueEntry> many = {entry("me", std::nullopt)};
  for (int i = 0; i < 40; ++i) many.push_back(entry("o" + std::to_string(i), std::nullopt));
  auto offered = issues::parent_candidates(many[0], many);
  // Stops the test here on a wrong size, as front() and back() on an empty list are undefined.
  ASSERT_EQ(offered.size(), 30u);
  // The cap keeps the first thirty in list order. Sorting the ids as text would put o10 before o2.
  EXPECT_EQ(offered.front()->id, "o0");
  EXPECT_EQ(offered.back()->id, "o29");
}

TEST(LabelToggle, RemovesTheFirstOccurrenceOrAppends) {
  // One occurrence goes per toggle, so a label held twice is still on afterwards.
  EXPECT_EQ(issues::toggled_label({"a", "b", "a"}, "a"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(issues::toggled_label({"a"}, "b"), (std::vector<std::string>{"a", "b"}));
  // Off and on again quickly: the label comes back at the end.
  EXPECT_EQ(issues::toggled_label(issues::toggled_label({"a", "b"}, "a"), "a"), (std::vector<std::string>{"b", "a"}));
}

// The patches run one after another on the same copy, each seeing what the last one left, while e
// stays as it was for comparison.
TEST(QueuedField, ClearsSetsAndStampsOnlyItsOwnField) {
  api::IssueEntry e = entry("i", "p");
  e.due_date = "2026-01-02";
  e.archived_at = 5;
  api::IssuePatch clear_parent, set_due, archive, restore;
  // Removed{} clears the field. A field left unset in a patch means "leave it alone", which is why
  // the due date survives this one.
  clear_parent.parent_id = api::IssuePatch::Removed{};
  set_due.due_date = std::string("2026-03-04");
  archive.archived = true;
  restore.archived = false;

  api::IssueEntry a = e;
  issues::apply_field(a, clear_parent, 99);
  EXPECT_EQ(a.parent_id, std::nullopt);
  EXPECT_EQ(a.due_date, "2026-01-02");
  issues::apply_field(a, set_due, 99);
  EXPECT_EQ(a.due_date, "2026-03-04");
  issues::apply_field(a, archive, 99);
  EXPECT_EQ(a.archived_at, 5);  // already archived: its time stays
  issues::apply_field(a, restore, 99);
  EXPECT_EQ(a.archived_at, std::nullopt);
  // The restore cleared the old time, so archiving now stamps the 99 passed in, where before it
  // kept 5.
  issues::apply_field(a, archive, 99);
  EXPECT_EQ(a.archived_at, 99);
  EXPECT_EQ(a.status, e.status);
}

// The number is a position counted from zero, so 2 gives the third colour. A count of 8 still
// yields a colour.
TEST(NewLabel, ColourCyclesAndNameIsTrimmed) {
  EXPECT_EQ(issue_labels::new_label_color(8), "#eb5757");
  EXPECT_EQ(issue_labels::new_label_color(2), "#f2c94c");
  EXPECT_EQ(issue_labels::new_label_color(3), "#4cb782");
  EXPECT_EQ(issue_labels::label_name("  Bug  ").value(), "Bug");
  // A blank name fails with the sentence that the new-label prompt shows to the user.
  EXPECT_EQ(issue_labels::label_name(" \t ").error().message, "Name the label.");
}

class DueDates : public ::testing::Test {
 protected:
  // TZ belongs to the whole process, so its old value is copied before setenv can invalidate the
  // pointer from getenv. The POSIX offset is what is added to local time to reach universal time,
  // hence the minus for a zone ahead of it. tzset() makes the C library read the change.
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    setenv("TZ", "JST-9", 1);  // nine hours ahead of universal time, no daylight saving
    tzset();
  }
  // Puts the zone back for later tests in the same process. A variable that was not set before is
  // removed, not given a value.
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Empty when TZ was not set before the test.
  std::optional<std::string> saved_;
};

TEST_F(DueDates, PresetsCountFromTheLocalDate) {
  // 2024-12-27 15:30 UTC is already 28 December, 00:30, in the local zone.
  const std::int64_t t = 1735313400;
  // Counting from the universal date would give the 27th here. Seven days on from the 28th is day
  // 35 of December, which is 4 January of the next year.
  EXPECT_EQ(issues::due_date_at(t, 0), "2024-12-28");
  EXPECT_EQ(issues::due_date_at(t, 7), "2025-01-04");
  // 2024-02-28 12:00 UTC: tomorrow is the leap day.
  EXPECT_EQ(issues::due_date_at(1709121600, 1), "2024-02-29");
}

// A label pairs a kind word with the text to show. A link whose record is gone still gets both, so
// its row is not blank.
TEST(IssueLinkLabel, NamesEveryKindAndFallsBackForMissingRecords) {
  api::DocumentEntry doc;
  doc.id = "d1";
  doc.title = "Plan";
  api::SpaceSummary parent, child;
  parent.id = "s1";
  parent.name = "web";
  child.id = "s2";
  child.name = "web-fix";
  // The braces copy the child, so its id and name must be filled in by now.
  parent.children = {child};
  const std::vector<api::DocumentEntry> docs{doc};
  const std::vector<api::SpaceSummary> spaces{parent};
  using L = issue_links::Label;
  auto label = [&](api::IssueLink l, bool studio = false) { return issue_links::link_label(l, docs, spaces, studio); };
  EXPECT_EQ(label(api::IssueLink::Document{"d1"}), (L{"document", "Plan"}));
  EXPECT_EQ(label(api::IssueLink::Document{"gone"}), (L{"document", "A deleted document"}));
  EXPECT_EQ(label(api::IssueLink::Space{"s2"}), (L{"space", "web-fix"}));  // children are looked up too
  EXPECT_EQ(label(api::IssueLink::Space{"nope"}), (L{"space", "space"}));
  EXPECT_EQ(label(api::IssueLink::Group{"nope"}), (L{"space", "group"}));
  EXPECT_EQ(label(api::IssueLink::Conversation{"c1"}), (L{"terminal", "Agent conversation"}));
  EXPECT_EQ(label(api::IssueLink::Branch{"s1", "fix/login"}), (L{"branch", "fix/login"}));
  // The sign and the words follow the address: a merge_requests path gives "Merge request !7".
  // With studio on, both kinds read "Update to review", but the sign before the number stays.
  EXPECT_EQ(label(api::IssueLink::Pr{"s1", 12, "https://github.com/o/r/pull/12"}), (L{"pull-request", "Pull request #12"}));
  EXPECT_EQ(label(api::IssueLink::Pr{"s1", 12, "https://github.com/o/r/pull/12"}, true), (L{"pull-request", "Update to review #12"}));
  EXPECT_EQ(label(api::IssueLink::Pr{"s1", 7, "https://gitlab.com/o/r/-/merge_requests/7"}), (L{"pull-request", "Merge request !7"}));
  EXPECT_EQ(label(api::IssueLink::Pr{"s1", 7, "https://gitlab.com/o/r/-/merge_requests/7"}, true), (L{"pull-request", "Update to review !7"}));
  // With no text of its own, the link shows its address without the scheme.
  EXPECT_EQ(label(api::IssueLink::Url{"https://example.com/a", std::nullopt}), (L{"link", "example.com/a"}));
  EXPECT_EQ(label(api::IssueLink::Url{"https://example.com/a", std::string()}), (L{"link", ""}));
}

// A request is known by its space and number together: a is listed in both repositories and comes
// out once, while b has the same number in another space and is kept.
TEST(IssueLinkRequests, EachRequestOnceAndNoneWithAnError) {
  api::PullRequestSet set;
  api::PullRequestSetEntry a, b, bad;
  a.space_id = "s1";
  a.number = 3;
  b.space_id = "s2";
  b.number = 3;
  bad.space_id = "s3";
  bad.number = 9;
  bad.error = "no access";
  set.repositories.resize(2);
  set.repositories[0].pull_requests = {a, bad};
  set.repositories[1].pull_requests = {a, b};
  EXPECT_EQ(issue_links::request_pages(set), (std::vector<state::SavedPage>{state::saved::PullRequest{"s1", 3},
                                                                            state::saved::PullRequest{"s2", 3}}));
  // The braces copy the first repository before the list is replaced, so the list can be cut down
  // to one of its own elements.
  set.repositories = {set.repositories[0]};
  set.repositories[0].pull_requests = {bad};
  EXPECT_TRUE(issue_links::request_pages(set).empty());
}

TEST(IssueLinkMenus, OfferWorkspaceDocumentsAndNonBrainSpaces) {
  std::vector<api::DocumentEntry> docs;
  for (int i = 0; i < 41; ++i) {
    api::DocumentEntry d;
    d.id = "d" + std::to_string(i);
    d.workspace_id = "w";
    docs.push_back(d);
  }
  docs[1].kind = api::DocumentKind::Folder;
  docs[2].workspace_id = "other";
  auto offered = issue_links::document_choices(docs, "w");
  ASSERT_EQ(offered.size(), 39u);  // 41 less a folder and a stranger, under the cap of 40
  // d1 is the folder and d2 the stranger, so d3 follows d0.
  EXPECT_EQ(offered[1]->id, "d3");
  const api::DocumentEntry more = docs[0];
  // Growing docs can move its elements, which leaves the pointers in offered dangling; the choices
  // are asked for afresh below. Now 44 documents qualify and 40 are offered.
  for (int i = 0; i < 5; ++i) docs.push_back(more);
  EXPECT_EQ(issue_links::document_choices(docs, "w").size(), 40u);

  api::SpaceSummary brain, folder, wt;
  brain.id = "b";
  brain.kind = api::SpaceKind::Brain;
  folder.id = "f";
  wt.id = "t";
  wt.kind = api::SpaceKind::Worktree;
  folder.children = {wt};
  std::vector<std::string> got;
  const std::vector<api::SpaceSummary> spaces{brain, folder};
  for (const auto* s : issue_links::space_choices(spaces)) got.push_back(s->id);
  // The brain is left out, and the worktree inside the folder follows its parent.
  EXPECT_EQ(got, (std::vector<std::string>{"f", "t"}));
}

TEST(IssueLinkEdits, RemoveByPositionAndCheckWhatOpens) {
  const std::vector<api::IssueLink> links = {api::IssueLink::Branch{"s", "b"}, api::IssueLink::Document{"d"}};
  EXPECT_EQ(issue_links::without(links, 0), (std::vector<api::IssueLink>{api::IssueLink::Document{"d"}}));
  // A position past the end of the two links changes nothing.
  EXPECT_EQ(issue_links::without(links, 5), links);
  // A branch with a document is not enough; a branch with a pull request is.
  EXPECT_FALSE(issue_links::opens_together(links));
  EXPECT_TRUE(issue_links::opens_together({api::IssueLink::Branch{"s", "b"}, api::IssueLink::Pr{"s", 1, "u"}}));
  EXPECT_TRUE(issue_links::openable("https://x.org"));
  EXPECT_TRUE(issue_links::openable("mailto:a@b.c"));
  EXPECT_FALSE(issue_links::openable("file:///etc/passwd"));
  // A typed address is trimmed first, so blanks count as nothing typed. "x.org" is refused for
  // want of a scheme.
  EXPECT_FALSE(issue_links::typed_url("  ").ok());
  EXPECT_EQ(issue_links::typed_url(" https://x.org ").value(), "https://x.org");
  EXPECT_EQ(issue_links::typed_url("mailto:a@b.c").value(), "mailto:a@b.c");
  EXPECT_FALSE(issue_links::typed_url("x.org").ok());
}

TEST(IssueCreator, FooterWords) {
  EXPECT_EQ(issue_page::creator_word("owner"), "you");
  EXPECT_EQ(issue_page::creator_word("system"), "corvex");
  // The part after the colon does not show in the footer.
  EXPECT_EQ(issue_page::creator_word("agent:claude"), "an agent");
}

}  // namespace
