/*
 * Checks how a command is turned into a sentence for display, what label its payload gets, and the
 * two string helpers for ids and paths. The sentence arrives as a list of typed pieces, which a
 * local helper flattens into one marked string so that a row can compare wording and piece
 * boundaries together. Names looked up elsewhere are passed in as found, missing or pending, so
 * the tests need no real lookup. The tables share only constant lookup values, and the tests can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/chat/command_description.h"

using namespace corvex_command;

namespace {

// "[Name]" for names, "<…>" for pending pieces, plain text as is.
std::string marked(const std::vector<DescriptionPiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) {
    // Each name gets its own brackets, so adjacent names stay distinguishable: an issue key and
    // its title come out as "[ENG-42 ][Fix the login]", with the separating space inside the first
    // piece.
    if (auto* n = std::get_if<Name>(&p)) out += "[" + n->text + "]";
    else if (auto* t = std::get_if<Plain>(&p)) out += t->text;
    else out += "<…>";
  }
  return out;
}

const NameLookup kPending = NameLookup::pending();
const NameLookup kMissing = NameLookup::missing();
NameLookup found(std::string s) { return NameLookup::found(std::move(s)); }

}  // namespace

// Fields left out of the names keep their defaults, which is why a row with {} reads "This agent".
// The first row fills the names by position, actor and then target, so reordering those fields
// would change its meaning.
TEST(Describe, Sentences) {
  struct Case {
    CorvexCommand command;
    DescribeNames names;
    std::string want;
  };
  // These two reads differ only in the path. "notes/plan.md" supplies a readable fallback, so a
  // pending title still shows plan.md; the id-like path has none, so it shows the pending mark, or
  // "a document" when no title is given.
  const Docs read_plan{DocAction::Read, false, false, {}, {}, "notes/plan.md"};
  const Docs read_id{DocAction::Read, false, false, {}, {}, "3f2a9c1d-77aa"};
  // A destination of "/" reads as the top level. Other rows cover an id-like destination, shown as
  // "another folder", a path, shown by its last segment, and none at all, which drops the phrase.
  const Docs move_plan{DocAction::Move, false, false, "/", {}, "notes/plan.md"};
  const Issue update_key{IssueAction::Update, "ENG-42", {}, {}};
  const Case cases[] = {
      {Send{{}, "reviewer"}, {found("Worker"), found("Reviewer")}, "[Worker] is sending a message to [Reviewer]"},
      {Send{{}, "reviewer"}, {}, "This agent is sending a message to an agent"},
      {Send{{}, "$ID"}, {.target_is_terminal = true}, "This agent is sending a message to an agent"},
      {Send{{}, "t1"}, {.target = found("zsh"), .target_is_terminal = true}, "This agent is typing into the terminal [zsh]"},
      {Send{{}, "t1"}, {.target_is_terminal = true}, "This agent is typing into the terminal a terminal"},
      {Send{{}, "x"}, {.actor = kPending}, "<…> is sending a message to an agent"},
      {TabNew{false, {}, "p"}, {.place = found("Backend")}, "This agent is opening a terminal in [Backend]"},
      {TabNew{false, {}, "p"}, {.place = kMissing}, "This agent is opening a terminal"},
      {TabNew{true, {}, "p"}, {.place = kPending}, "This agent is starting a new agent in <…>"},
      {AgentStart{}, {.actor = found("Worker")}, "[Worker] is starting a new agent"},
      {read_plan, {}, "Reading [plan.md]"},
      {read_plan, {.document_title = found("The plan")}, "Reading [The plan]"},
      {read_plan, {.document_title = kPending}, "Reading [plan.md]"},
      {read_id, {}, "Reading a document"},
      {read_id, {.document_title = kPending}, "Reading <…>"},
      {read_id, {.document_title = found("Plan")}, "Reading [Plan]"},
      {Docs{DocAction::Write, false, true, {}, {}, "a/b.md/"}, {}, "Adding to [b.md]"},
      {Docs{DocAction::Write, false, false, {}, {}, "b.md"}, {}, "Writing [b.md]"},
      {Docs{DocAction::Create, true, false, {}, {}, "plans"}, {}, "Creating the folder [plans]"},
      {Docs{DocAction::Rename, false, false, {}, {}, "a.md"}, {}, "Renaming [a.md]"},
      {Docs{DocAction::Rename, false, false, "b.md", {}, "a.md"}, {}, "Renaming [a.md] to [b.md]"},
      {move_plan, {}, "Moving [plan.md] to the top level"},
      {Docs{DocAction::Move, false, false, "a1b2c3d4e5", {}, "notes/plan.md"}, {}, "Moving [plan.md] into [another folder]"},
      {Docs{DocAction::Move, false, false, "x/archive", {}, "p.md"}, {}, "Moving [p.md] into [archive]"},
      {Docs{DocAction::Move, false, false, {}, {}, "p.md"}, {}, "Moving [p.md]"},
      {Docs{DocAction::Delete, false, false, {}, {}, "p.md"}, {}, "Deleting [p.md]"},
      {Issue{IssueAction::Create, {}, {}, {}}, {}, "Creating an issue"},
      {Issue{IssueAction::Create, {}, "Fix-login", {}}, {}, "Creating the issue [Fix-login]"},
      {Issue{IssueAction::Comment, {}, {}, {}}, {}, "Commenting on its linked issue"},
      {Issue{IssueAction::Update, {}, {}, {}}, {}, "Updating its linked issue"},
      {update_key, {}, "Updating [ENG-42]"},
      {update_key, {.issue_title = found("Fix the login")}, "Updating [ENG-42 ][Fix the login]"},
      {update_key, {.issue_title = kPending}, "Updating [ENG-42 ]<…>"},
      {Simple{"Listing the hosts"}, {}, "Listing the hosts"},
  };
  for (const auto& c : cases) EXPECT_EQ(marked(describe(c.command, c.names)), c.want) << c.want;
}

TEST(Describe, PayloadLabels) {
  struct Case {
    CorvexCommand command;
    const char* label;  // null: no payload
  };
  // The same command type can carry different labels: the first flag of TabNew switches between
  // "Prompt" and "Command", and a Docs write with its second flag set gives "Added text".
  const Case cases[] = {
      {Send{"hi", "x"}, "Message"},
      {Send{{}, "x"}, nullptr},
      {TabNew{true, "go", "p"}, "Prompt"},
      {TabNew{false, "htop", "p"}, "Command"},
      {AgentStart{{}, {}, "go"}, "Prompt"},
      {Docs{DocAction::Write, false, true, {}, "t", "a"}, "Added text"},
      {Docs{DocAction::Create, false, false, {}, "t", "a"}, "Content"},
      {Docs{DocAction::Read, false, false, {}, {}, "a"}, nullptr},
      {Issue{IssueAction::Comment, {}, {}, "t"}, "Comment"},
      {Issue{IssueAction::Update, {}, {}, "t"}, "Description"},
      {Simple{"Listing the hosts"}, nullptr},
  };
  for (const auto& c : cases) {
    auto got = payload_label(c.command);
    if (!c.label) {
      EXPECT_FALSE(got);
      continue;
    }
    // Must be an ASSERT: it leaves the test before the lines below dereference an empty result.
    ASSERT_TRUE(got) << c.label;
    EXPECT_EQ(got->label, c.label);
    EXPECT_FALSE(got->text.empty());
  }
}

TEST(Describe, IdsAndSegments) {
  // Eight hex digits of either case are enough, and a dash may follow. "deadbee" fails with seven,
  // "deadbeeg" because g is not a hex digit.
  for (const char* yes : {"deadbeef", "DEADBEEF-1", "01234567"}) EXPECT_TRUE(is_id_like(yes)) << yes;
  for (const char* no : {"deadbee", "deadbeeg", "plan.md", ""}) EXPECT_FALSE(is_id_like(no)) << no;
  EXPECT_EQ(last_segment("notes/plan.md"), "plan.md");
  // A trailing slash is skipped, but a lone "/" comes back unchanged rather than as empty text.
  EXPECT_EQ(last_segment("notes/plan.md/"), "plan.md");
  EXPECT_EQ(last_segment("/"), "/");
  EXPECT_EQ(last_segment(""), "");
  EXPECT_EQ(last_segment("plan"), "plan");
}
