/*
 * Checks the reading of inbox entries, the messages inside them and each message's sender. The
 * `entry` helper builds an entry with its required keys and lets a test add members or replace the
 * message list. Tests first cover defaults, nulls and numbers, then errors, which surface from
 * nested messages and senders with their text unchanged. Arrays by position, whole lists and the
 * field index are covered as well.
 */
#include "api/records/inbox.h"

#include "../support/records.h"

using namespace records_test;
using api::InboxEntry;
using api::InboxMessage;
using api::InboxSender;

namespace {

// Still in single quotes, so it must go through J before it is placed in an entry.
const char* kMessage = "{'id':'m1','text':'hi','createdAt':1700000000000,'from':{'name':'Ada'}}";

// J is applied to the frame and to `extra` but not to `messages`, so a caller passes messages that
// are already valid JSON. Extra members go after the required ones, which lets a test repeat a key
// such as `name`.
std::string entry(std::string_view extra, std::string_view messages = "[]") {
  return J("{'id':'p1','kind':'pane','name':'Agent','draft':false,'messages':") + std::string(messages) +
         (extra.empty() ? "" : ",") + J(extra) + "}";
}

TEST(Inbox, EntryWithOnlyRequiredKeys) {
  auto e = InboxEntry::from_json(entry(""));
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(e->id, "p1");
  EXPECT_EQ(e->kind, "pane");
  EXPECT_EQ(e->delivery, "");
  EXPECT_FALSE(e->resets_at || e->tool || e->tab_id || e->pane_id || e->conversation_id);
  EXPECT_TRUE(e->messages.empty());
}

// An explicit null equals a missing key for these five fields. `delivery` differs: missing it is
// empty, but null is an error.
TEST(Inbox, NullOptionalsReadAsNone) {
  auto e = InboxEntry::from_json(
      entry("'resetsAt':null,'tool':null,'tabId':null,'paneId':null,'conversationId':null"));
  ASSERT_TRUE(reads(e));
  EXPECT_FALSE(e->resets_at || e->tool || e->tab_id || e->pane_id || e->conversation_id);
}

// The numbers are stored as doubles. 1700000000000 is below 2^53, so it is held exactly and
// comparing with equality is sound.
TEST(Inbox, WholeNumbersReadAsFloats) {
  auto e = InboxEntry::from_json(entry("'resetsAt':1700000000,'delivery':'needs-you'", J(std::string("[") + kMessage + "]")));
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(e->resets_at, 1700000000.0);
  EXPECT_EQ(e->delivery, "needs-you");
  ASSERT_EQ(e->messages.size(), 1u);
  EXPECT_EQ(e->messages[0].created_at, 1700000000000.0);
  EXPECT_EQ(e->messages[0].from.name, "Ada");
  EXPECT_FALSE(e->messages[0].from.pane_id);
}

// With several keys missing, the first in field order is named: an entry without `kind` and
// `draft` reports `kind`. A message needs its `from` object although that object may be empty.
TEST(Inbox, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {J("{'id':'p1','kind':'pane','name':'A','draft':false}"), "missing field `messages`"},
      {J("{'kind':'pane','name':'A','draft':false,'messages':[]}"), "missing field `id`"},
      {J("{'id':'p1','name':'A','messages':[]}"), "missing field `kind`"},
      {entry("'delivery':null"), "invalid type: null, expected a string"},
      {J("{'id':'p1','kind':'pane','name':'A','draft':null,'messages':[]}"),
       "invalid type: null, expected a boolean"},
      {entry("'name':'B'"), "duplicate field `name`"},
      {entry("", J("[{'id':'m','text':'t','createdAt':'17','from':{}}]")),
       "invalid type: string \"17\", expected f64"},
      {entry("", J("[{'id':'m','text':'t','createdAt':1,'from':null}]")),
       "invalid type: null, expected struct InboxSender"},
      {entry("", J("[{'id':'m','text':'t','createdAt':1}]")), "missing field `from`"},
      {entry("", J("[{'id':'m','createdAt':1,'from':{}}]")), "missing field `text`"},
      {J("['p1','pane',null,null,null,'A',false,'',null,null]"),
       "invalid length 10, expected struct InboxEntry with 11 elements"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(InboxEntry::from_json(c.text), c.error)) << c.text;
  EXPECT_TRUE(fails_with(InboxMessage::from_json(J("['m','t',1]")),
                         "invalid length 3, expected struct InboxMessage with 4 elements"));
}

// In the array form three values are enough, since the last one, the tool, may be left out. One
// value is too few even though the object form requires no key at all.
TEST(Inbox, SenderForms) {
  auto empty = InboxSender::from_json("{}");
  ASSERT_TRUE(reads(empty));
  EXPECT_EQ(*empty, InboxSender{});

  auto named = InboxSender::from_json(J("{'name':'Ada','paneId':null}"));
  ASSERT_TRUE(reads(named));
  EXPECT_EQ(named->name, "Ada");
  EXPECT_FALSE(named->pane_id);

  auto three = InboxSender::from_json(J("['c1','p1','Ada']"));
  ASSERT_TRUE(reads(three));
  EXPECT_EQ(three->conversation_id, "c1");
  EXPECT_EQ(three->pane_id, "p1");
  EXPECT_EQ(three->name, "Ada");
  EXPECT_FALSE(three->tool);

  EXPECT_TRUE(fails_with(InboxSender::from_json(J("['c1']")),
                         "invalid length 1, expected struct InboxSender with 4 elements"));
}

// An unlisted member does not stop the read, and the kind is stored as plain text, so a new word
// such as `group` passes through unchanged.
TEST(Inbox, UnknownMembersAndKindsAreKept) {
  auto e = InboxEntry::from_json(entry("'unread':{'n':[1,2]}"));
  ASSERT_TRUE(reads(e));
  auto other = InboxEntry::from_json(J("{'id':'x','kind':'group','name':'A','draft':true,'messages':[]}"));
  ASSERT_TRUE(reads(other));
  EXPECT_EQ(other->kind, "group");
  EXPECT_TRUE(other->draft);
}

// One bad element fails the whole list; the valid entry before it is not returned.
TEST(Inbox, ListAnswer) {
  auto empty = InboxEntry::list_from_json("[]");
  ASSERT_TRUE(reads(empty));
  EXPECT_TRUE(empty->empty());
  auto two = InboxEntry::list_from_json("[" + entry("") + "," + entry("'tool':'claude'") + "]");
  ASSERT_TRUE(reads(two));
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].tool, "claude");
  EXPECT_TRUE(fails_with(InboxEntry::list_from_json("[" + entry("") + ",{}]"), "missing field `id`"));
}

// Indexes follow the order of the array form. An unknown name gives 11, the number of fields, and
// so does a known name in other case.
TEST(Inbox, FieldIndex) {
  EXPECT_EQ(InboxEntry::field_index("id"), 0u);
  EXPECT_EQ(InboxEntry::field_index("delivery"), 7u);
  EXPECT_EQ(InboxEntry::field_index("messages"), 10u);
  EXPECT_EQ(InboxEntry::field_index("Messages"), 11u);
}

}  // namespace
