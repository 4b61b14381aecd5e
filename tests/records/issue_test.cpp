/*
 * Reads issue entries, links, search hits, comments, activities and labels from JSON and compares
 * either the values or the failure text, which is given here without its position. The records
 * accept an object, where unknown keys are skipped and repeated ones fail, or an array, where the
 * place of an element decides its field. Links are also written and read back, and the wire names
 * of the enumerations are turned into values again. `entry` supplies a valid issue entry that
 * tests extend or cut down.
 */
#include "api/records/issue.h"

#include "api/records/issue_comment.h"
#include "api/records/issue_label.h"
#include "api/records/issue_link.h"
#include "../support/records.h"

using namespace records_test;
using api::IssueEntry;
using api::IssueLink;

namespace {

// An entry with every required key; `extra` members come after them.
std::string entry(std::string_view extra = "", std::string_view drop = "") {
  // One string per member lets `drop` remove a member whole, with no searching for where its value
  // ends.
  std::string members[] = {
      "'id':'i1'",        "'identifier':'CX-7'", "'workspaceId':'w1'", "'number':7",
      "'title':'Fix it'", "'status':'todo'",      "'priority':'high'",  "'labelIds':['l1']",
      "'links':[]",       "'position':3",         "'createdBy':'owner'", "'createdAt':1700000000000",
      "'updatedAt':1700000000001",
  };
  std::string out = "{";
  for (const auto& m : members) {
    // The closing quote is part of the match, so dropping `id` leaves `identifier` in place. The
    // match must be at position 0, so a value that equals the key does not count.
    if (!drop.empty() && m.find("'" + std::string(drop) + "'") == 0) continue;
    // A size above 1 means a member already follows the brace. Testing the output instead of the
    // loop index keeps the commas right when the first member is the one dropped.
    if (out.size() > 1) out += ",";
    out += m;
  }
  if (!extra.empty()) out += "," + std::string(extra);
  return J(out + "}");
}

TEST(IssueLinkRead, Variants) {
  struct Case {
    const char* text;
    IssueLink expected;
  };
  // The tag may stand after the other members, and keys the variant does not have are ignored,
  // such as `name` on a space. In the array form the tag comes first and the variant's fields
  // follow in order. An array for `url` may stop before the title, which then reads like an absent
  // or null one.
  const Case cases[] = {
      {"{'id':'d1','kind':'document'}", {IssueLink::Document{"d1"}}},
      {"{'kind':'group','id':'g1'}", {IssueLink::Group{"g1"}}},
      {"{'kind':'space','id':'s1','name':'extra'}", {IssueLink::Space{"s1"}}},
      {"{'kind':'conversation','id':'c1'}", {IssueLink::Conversation{"c1"}}},
      {"{'kind':'branch','spaceId':'s1','name':'main'}", {IssueLink::Branch{"s1", "main"}}},
      {"{'kind':'pr','spaceId':'s1','number':12,'url':'u'}", {IssueLink::Pr{"s1", 12, "u"}}},
      {"{'kind':'url','url':'https://x'}", {IssueLink::Url{"https://x", std::nullopt}}},
      {"{'kind':'url','url':'https://x','title':null}", {IssueLink::Url{"https://x", std::nullopt}}},
      {"{'kind':'url','url':'https://x','title':'X'}", {IssueLink::Url{"https://x", "X"}}},
      {"['space','s1']", {IssueLink::Space{"s1"}}},
      {"['url','https://x']", {IssueLink::Url{"https://x", std::nullopt}}},
      {"['pr','s1',3,'u']", {IssueLink::Pr{"s1", 3, "u"}}},
  };
  for (const auto& c : cases) {
    // The read is asserted before the dereference below, as a failed result has no link to
    // compare.
    auto link = IssueLink::from_json(J(c.text));
    ASSERT_TRUE(reads(link)) << c.text;
    EXPECT_EQ(*link, c.expected) << c.text;
  }
}

TEST(IssueLinkRead, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Lengths in the array failures count the elements after the tag: `['space']` has length 0 and
  // `['branch','s']` length 1. An integer field is judged by how the number is written, so 12.0
  // fails as a floating point although it is whole. Tags are case-sensitive, and a numeric tag is
  // refused here, while an entry held by an IssueDetail accepts the variant's position.
  const Case cases[] = {
      {"'document'", "invalid type: string \"document\", expected internally tagged enum IssueLink"},
      {"null", "invalid type: null, expected internally tagged enum IssueLink"},
      {"{'id':'d1'}", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {"{'kind':'space','kind':'space','id':'s'}", "duplicate field `kind`"},
      {"{'kind':3,'id':'s'}", "invalid type: integer `3`, expected variant identifier"},
      {"{'kind':'Document','id':'s'}",
       "unknown variant `Document`, expected one of `document`, `group`, `space`, `conversation`, "
       "`branch`, `pr`, `url`"},
      {"{'kind':'branch','spaceId':'s1'}", "missing field `name`"},
      {"{'kind':'pr','spaceId':'s1','url':'u'}", "missing field `number`"},
      {"{'kind':'pr','spaceId':'s1','number':-3,'url':'u'}", "invalid value: integer `-3`, expected u64"},
      {"{'kind':'pr','spaceId':'s1','number':12.5,'url':'u'}",
       "invalid type: floating point `12.5`, expected u64"},
      {"{'kind':'pr','spaceId':'s1','number':12.0,'url':'u'}",
       "invalid type: floating point `12.0`, expected u64"},
      {"{'kind':'url','url':'a','title':'x','title':'y'}", "duplicate field `title`"},
      {"{'kind':'space','id':'a','id':'b'}", "duplicate field `id`"},
      {"['space']", "invalid length 0, expected struct variant IssueLink::Space with 1 element"},
      {"['branch','s']", "invalid length 1, expected struct variant IssueLink::Branch with 2 elements"},
      {"['pr','s',1]", "invalid length 2, expected struct variant IssueLink::Pr with 3 elements"},
      {"['url']", "invalid length 0, expected struct variant IssueLink::Url with 2 elements"},
      {"['space','a','b']", "invalid length 2, expected 1 element in sequence"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(IssueLink::from_json(J(c.text)), c.error)) << c.text;
}

TEST(IssueLinkWrite, MembersInOrderAndRoundTrip) {
  // These compare text, so the order counts: `kind` first, then the fields of the variant. A url
  // without a title leaves the key out instead of writing null.
  EXPECT_EQ(IssueLink(IssueLink::Branch{"s1", "main"}).to_json(), J("{'kind':'branch','spaceId':'s1','name':'main'}"));
  EXPECT_EQ(IssueLink(IssueLink::Url{"https://x", std::nullopt}).to_json(), J("{'kind':'url','url':'https://x'}"));
  EXPECT_EQ(IssueLink(IssueLink::Url{"https://x", "X"}).to_json(),
            J("{'kind':'url','url':'https://x','title':'X'}"));
  EXPECT_EQ(IssueLink(IssueLink::Pr{"s", 12, "u"}).to_json(), J("{'kind':'pr','spaceId':'s','number':12,'url':'u'}"));
  // One link of each variant. The quote inside the space id must be escaped on writing and
  // restored on reading. The number is the largest u64, 2^64 - 1, which would not survive a detour
  // through a double or a signed 64-bit integer.
  const IssueLink all[] = {{IssueLink::Document{"d"}}, {IssueLink::Group{"g"}}, {IssueLink::Space{"s\"q"}},
                           {IssueLink::Conversation{"c"}}, {IssueLink::Branch{"s", "b"}},
                           {IssueLink::Pr{"s", 18446744073709551615u, "u"}}, {IssueLink::Url{"u", "t"}}};
  for (const auto& link : all) {
    auto back = IssueLink::from_json(link.to_json());
    ASSERT_TRUE(reads(back)) << link.to_json();
    EXPECT_EQ(*back, link);
  }
}

TEST(IssueEntryRead, RequiredKeysOnly) {
  auto e = IssueEntry::from_json(entry());
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(e->identifier, "CX-7");
  EXPECT_EQ(e->number, 7u);
  EXPECT_EQ(e->status, api::IssueStatus::Todo);
  EXPECT_EQ(e->priority, api::IssuePriority::High);
  EXPECT_EQ(e->label_ids, std::vector<std::string>{"l1"});
  EXPECT_EQ(e->position, 3.0);
  EXPECT_FALSE(e->parent_id || e->due_date || e->estimate || e->reviewed_at || e->completed_at ||
               e->archived_at);

  // Null in each of the six optional keys must read exactly as the absent key does, so the whole
  // entries are compared.
  auto nulls = IssueEntry::from_json(entry(
      "'parentId':null,'dueDate':null,'estimate':null,'reviewedAt':null,'completedAt':null,'archivedAt':null"));
  ASSERT_TRUE(reads(nulls));
  EXPECT_EQ(*nulls, *e);
}

TEST(IssueEntryRead, Values) {
  // Unknown keys with nested values stand at both ends and must be skipped whole. The status uses
  // the one-member object form with null as its value; `position` and `estimate` are written as
  // integers and read as doubles.
  auto e = IssueEntry::from_json(J(
      "{'extra':{'a':[1,{}]},'id':'i1','identifier':'CX-7','workspaceId':'w1','number':7,'title':'t',"
      "'status':{'done':null},'priority':'none','labelIds':[],'parentId':'i0','links':[{'id':'s1','kind':'space'}],"
      "'position':-2,'dueDate':'2026-12-01','estimate':2,'createdBy':'agent:x','reviewedAt':5,'createdAt':1,"
      "'updatedAt':2,'completedAt':3,'archivedAt':4,'more':[[]]}"));
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(e->status, api::IssueStatus::Done);
  EXPECT_EQ(e->priority, api::IssuePriority::None);
  EXPECT_EQ(e->parent_id, "i0");
  ASSERT_EQ(e->links.size(), 1u);
  EXPECT_EQ(e->links[0], IssueLink(IssueLink::Space{"s1"}));
  EXPECT_EQ(e->position, -2.0);
  EXPECT_EQ(e->due_date, "2026-12-01");
  EXPECT_EQ(e->estimate, 2.0);
  EXPECT_EQ(e->created_by, "agent:x");
  EXPECT_EQ(e->reviewed_at, 5);
  EXPECT_EQ(e->completed_at, 3);
  EXPECT_EQ(e->archived_at, 4);
}

TEST(IssueEntryRead, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Many texts hold only the faulty member. A bad value fails as soon as it is read, before
  // missing keys are looked for, so `{'number':-7}` reports the number and not the missing `id`.
  // The empty object names `id`, the first required key. 9223372036854775808 is 2^63, one more
  // than an i64 can hold. In the object form of an enumeration the value must be null, and a
  // second member is an error.
  const Case cases[] = {
      {entry("", "labelIds"), "missing field `labelIds`"},
      {entry("", "links"), "missing field `links`"},
      {entry("", "priority"), "missing field `priority`"},
      {entry("", "createdBy"), "missing field `createdBy`"},
      {J("{}"), "missing field `id`"},
      {entry("'title':'again'"), "duplicate field `title`"},
      {J("{'position':'3'}"), "invalid type: string \"3\", expected f64"},
      {J("{'number':-7}"), "invalid value: integer `-7`, expected u64"},
      {J("{'number':7.5}"), "invalid type: floating point `7.5`, expected u64"},
      {J("{'createdAt':9223372036854775808}"), "invalid value: integer `9223372036854775808`, expected i64"},
      {J("{'status':'In_progress'}"),
       "unknown variant `In_progress`, expected one of `backlog`, `todo`, `in_progress`, `in_review`, `done`, "
       "`canceled`"},
      {J("{'status':'in-progress'}"),
       "unknown variant `in-progress`, expected one of `backlog`, `todo`, `in_progress`, `in_review`, `done`, "
       "`canceled`"},
      {J("{'priority':'critical'}"),
       "unknown variant `critical`, expected one of `none`, `urgent`, `high`, `medium`, `low`"},
      {J("{'status':{'done':1}}"), "invalid type: integer `1`, expected unit"},
      {J("{'status':null}"), "expected value"},
      {J("{'priority':null}"), "expected value"},
      {J("{'status':{'done':null,'todo':null}}"), "expected value"},
      {J("{'labelIds':null}"), "invalid type: null, expected a sequence"},
      {J("{'title':null}"), "invalid type: null, expected a string"},
      {J("'x'"), "invalid type: string \"x\", expected struct IssueEntry"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(IssueEntry::from_json(c.text), c.error)) << c.text;
}

TEST(IssueEntryRead, ArrayForm) {
  // Nineteen elements in field order. Counting from zero, 1.5 is element 10, the position, and 2
  // is element 16, `updatedAt`. Optional fields keep their place as null: the second text below
  // lacks just the final null and fails with length 18.
  const char* full =
      "['i1','CX-7','w1',7,'t','backlog','low',[],null,[],1.5,null,null,'owner',null,1,2,null,null]";
  auto e = IssueEntry::from_json(J(full));
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(e->position, 1.5);
  EXPECT_EQ(e->updated_at, 2);
  EXPECT_TRUE(fails_with(
      IssueEntry::from_json(J("['i1','CX-7','w1',7,'t','backlog','low',[],null,[],1.5,null,null,'owner',null,1,2,null]")),
      "invalid length 18, expected struct IssueEntry with 19 elements"));
}

TEST(IssueEntryRead, ListFailsAsAWhole) {
  // The middle entry is built without `status`, and a bad one is inserted right after its opening
  // brace, so the failure is the unknown variant and not a duplicate key. The valid entries around
  // it do not save the list. The inserted piece needs its own J because `entry` has already
  // converted its text.
  auto list = IssueEntry::list_from_json("[" + entry() + "," + entry("", "status").insert(1, J("'status':'started',")) +
                                         "," + entry() + "]");
  EXPECT_TRUE(fails_with(list, "unknown variant `started`, expected one of `backlog`, `todo`, `in_progress`, "
                               "`in_review`, `done`, `canceled`"));
  auto ok = IssueEntry::list_from_json("[" + entry() + "," + entry() + "]");
  ASSERT_TRUE(reads(ok));
  EXPECT_EQ(ok->size(), 2u);
}

TEST(IssueEnums, WireNamesRoundTrip) {
  // The bounds are the numbers of statuses and priorities, and the casts rely on the enumerators
  // running from 0 without gaps. An enumerator added at the end is not covered until its bound is
  // raised.
  for (int i = 0; i < 6; ++i) {
    auto s = static_cast<api::IssueStatus>(i);
    auto back = api::match_variant<api::IssueStatus>(api::wire_name(s));
    ASSERT_TRUE(reads(back));
    EXPECT_EQ(*back, s);
  }
  for (int i = 0; i < 5; ++i) {
    auto p = static_cast<api::IssuePriority>(i);
    auto back = api::match_variant<api::IssuePriority>(api::wire_name(p));
    ASSERT_TRUE(reads(back));
    EXPECT_EQ(*back, p);
  }
  EXPECT_EQ(api::wire_name(api::IssueStatus::InProgress), "in_progress");
  // The index is the field's place in the array form, so `archivedAt`, the last of nineteen, gives
  // 18. Keys are matched with their case, and an unknown one gives nullopt.
  EXPECT_EQ(IssueEntry::field_index("id"), 0u);
  EXPECT_EQ(IssueEntry::field_index("archivedAt"), 18u);
  EXPECT_EQ(IssueEntry::field_index("ID"), std::nullopt);
}

TEST(IssueSearchHitRead, ObjectAndArray) {
  // One list may mix both forms. The `score` key is unknown to the record and is skipped.
  auto hits = api::IssueSearchHit::list_from_json(J("[{'id':'a','score':3},['b']]"));
  ASSERT_TRUE(reads(hits));
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[1].id, "b");
  EXPECT_TRUE(fails_with(api::IssueSearchHit::from_json("{}"), "missing field `id`"));
  EXPECT_TRUE(fails_with(api::IssueSearchHit::from_json("[]"),
                         "invalid length 0, expected struct IssueSearchHit with 1 element"));
  // A surplus array element fails as trailing characters, whereas a link with one too many reports
  // an invalid length.
  EXPECT_TRUE(fails_with(api::IssueSearchHit::from_json(J("['a','b']")), "trailing characters"));
  EXPECT_TRUE(fails_with(api::IssueSearchHit::from_json("1"),
                         "invalid type: integer `1`, expected struct IssueSearchHit"));
}

TEST(IssueCommentRead, Forms) {
  // Times are signed, so -5 is accepted. `editedAt` may be absent from an object, but in the array
  // form its place must be filled, if only with null: five elements are too few.
  auto c = api::IssueComment::from_json(J("{'id':'c','issueId':'i','author':'owner','content':'x','createdAt':-5}"));
  ASSERT_TRUE(reads(c));
  EXPECT_EQ(c->created_at, -5);
  EXPECT_FALSE(c->edited_at);
  auto arr = api::IssueComment::from_json(J("['c','i','owner','x',1,null]"));
  ASSERT_TRUE(reads(arr));
  EXPECT_FALSE(arr->edited_at);
  EXPECT_TRUE(fails_with(api::IssueComment::from_json(J("['c','i','owner','x',1]")),
                         "invalid length 5, expected struct IssueComment with 6 elements"));
  EXPECT_TRUE(fails_with(api::IssueComment::from_json(J("{'id':'c','issueId':'i','author':'o','content':'x','createdAt':1.5}")),
                         "invalid type: floating point `1.5`, expected i64"));
}

TEST(IssueActivityRead, Forms) {
  auto a = api::IssueActivity::from_json(J("{'id':'a','issueId':'i','actor':'agent:1','type':'status','from':'todo','to':'done','at':-1}"));
  ASSERT_TRUE(reads(a));
  EXPECT_EQ(a->from, "todo");
  EXPECT_EQ(a->to, "done");
  EXPECT_EQ(a->at, -1);
  // `type` is free text, so a word with no special meaning here reads unchanged, unlike an issue's
  // status. `from` is null and `to` is absent, and both read as empty.
  auto odd = api::IssueActivity::from_json(J("{'id':'a','issueId':'i','actor':'x','type':'new-word','from':null,'at':1}"));
  ASSERT_TRUE(reads(odd));
  EXPECT_EQ(odd->type, "new-word");
  EXPECT_FALSE(odd->from || odd->to);
  // The array ends after the places of `from` and `to`, so the seventh element, `at`, is the one
  // lacking.
  EXPECT_TRUE(fails_with(api::IssueActivity::from_json(J("['a','i','x','t',null,null]")),
                         "invalid length 6, expected struct IssueActivity with 7 elements"));
  EXPECT_TRUE(fails_with(api::IssueActivity::from_json(J("{'id':'a','issueId':'i','actor':'x','type':'t','at':9223372036854775808}")),
                         "invalid value: integer `9223372036854775808`, expected i64"));
}

TEST(IssueLabelRead, Forms) {
  auto l = api::IssueLabel::from_json(J("{'id':'l','workspaceId':'w','name':'Bug','color':'#ff0000','isGroup':false,'note':'x'}"));
  ASSERT_TRUE(reads(l));
  EXPECT_FALSE(l->group_id);
  // The sixth element is the group id. Null leaves it empty, but leaving the element out fails, as
  // the length 5 case below shows.
  auto g = api::IssueLabel::from_json(J("['l','w','Bug','#ff0000',true,null]"));
  ASSERT_TRUE(reads(g));
  EXPECT_TRUE(g->is_group);
  EXPECT_FALSE(g->group_id);
  struct Case {
    const char* text;
    const char* error;
  };
  // `{'id':null}` reports the type of the value although the other keys are missing as well. A
  // boolean written as a string is not converted.
  const Case cases[] = {
      {"{'id':'l','workspaceId':'w','name':'B','color':'#f'}", "missing field `isGroup`"},
      {"{'id':'l','workspaceId':'w','name':'B','isGroup':true}", "missing field `color`"},
      {"{'id':'l','workspaceId':'w','name':'B','color':'#f','isGroup':'true'}",
       "invalid type: string \"true\", expected a boolean"},
      {"{'id':null}", "invalid type: null, expected a string"},
      {"['l','w','Bug','#ff0000',true]", "invalid length 5, expected struct IssueLabel with 6 elements"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(api::IssueLabel::from_json(J(c.text)), c.error)) << c.text;
  auto none = api::IssueLabel::list_from_json("[]");
  ASSERT_TRUE(reads(none));
  EXPECT_TRUE(none->empty());
  // `isGroup` is the fifth element of the array form, hence 4. The key `description` belongs to no
  // field of a label.
  EXPECT_EQ(api::IssueLabel::field_index("isGroup"), 4u);
  EXPECT_EQ(api::IssueLabel::field_index("description"), std::nullopt);
}

}  // namespace
