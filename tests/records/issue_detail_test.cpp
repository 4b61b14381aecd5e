/*
 * Checks how an IssueDetail is read from one JSON object in which its own members (`content`,
 * `comments`, `activity`) lie mixed with those of the issue entry. `detail` joins a fragment of
 * each half, so a test varies one half and keeps the other valid. The detail's own members are
 * judged as they are met, while the entry's are held and judged at the end of the object, which
 * decides the error reported when both halves are faulty. Texts are written with single quotes and
 * pass through J, which gives JSON.
 */
#include "api/records/issue_detail.h"

#include "../support/records.h"

using namespace records_test;
using api::IssueDetail;

namespace {

// Holds the thirteen keys an entry requires and no optional one. `without` cuts members out at
// `,'`, so no value here may contain that pair of characters.
const char* kEntryMembers =
    "'id':'i1','identifier':'CX-7','workspaceId':'w1','number':7,'title':'t','status':'todo',"
    "'priority':'high','labelIds':[],'links':[],'position':1,'createdBy':'owner','createdAt':1,'updatedAt':2";

// `own` goes first, so keys a test appends to it come before the entry's. The comma between the
// halves is written unconditionally, so neither fragment may be empty.
std::string detail(std::string_view own = "'content':'body','comments':[],'activity':[]",
                   std::string_view entry = kEntryMembers) {
  return J("{" + std::string(own) + "," + std::string(entry) + "}");
}

TEST(IssueDetailRead, MembersInAnyOrder) {
  auto a = IssueDetail::from_json(detail());
  ASSERT_TRUE(reads(a));
  EXPECT_EQ(a->content, "body");
  EXPECT_EQ(a->issue.title, "t");
  EXPECT_EQ(a->issue.status, api::IssueStatus::Todo);

  // The detail's members are scattered among the entry's, one comment is an object, the activity
  // is an array, and the unknown `extra` with its nested values is skipped.
  auto b = IssueDetail::from_json(J(
      "{'comments':[{'id':'c','issueId':'i1','author':'owner','content':'x','createdAt':3}],'id':'i1',"
      "'content':'body','title':'t','activity':[['a','i1','system','created',null,null,4]],"
      "'identifier':'CX-7','workspaceId':'w1','number':7,'status':'todo','priority':'high','labelIds':[],"
      "'links':[],'position':1,'createdBy':'owner','createdAt':1,'updatedAt':2,'extra':[1,2,{'x':null}]}"));
  ASSERT_TRUE(reads(b));
  EXPECT_EQ(b->issue, a->issue);
  ASSERT_EQ(b->comments.size(), 1u);
  EXPECT_EQ(b->comments[0].created_at, 3);
  ASSERT_EQ(b->activity.size(), 1u);
  EXPECT_EQ(b->activity[0].type, "created");
}

TEST(IssueDetailRead, HeldEntryTakesValueForms) {
  // Among held members an enumeration may also be a one-member object whose value is an empty object,
  // and a link's tag may be the variant's position.
  auto d = IssueDetail::from_json(detail("'content':'','comments':[],'activity':[]",
                                         "'id':'i1','identifier':'CX-7','workspaceId':'w1','number':7,'title':'t',"
                                         "'status':{'done':{}},'priority':{'low':null},'labelIds':[],"
                                         "'links':[{'kind':6,'url':'u'},['pr','s',3,'u']],'position':1,"
                                         "'createdBy':'owner','createdAt':1,'updatedAt':2"));
  ASSERT_TRUE(reads(d));
  EXPECT_EQ(d->issue.status, api::IssueStatus::Done);
  EXPECT_EQ(d->issue.priority, api::IssuePriority::Low);
  ASSERT_EQ(d->issue.links.size(), 2u);
  // Position 6 counts from zero through document, group, space, conversation, branch and pr to
  // url. The object has no `title`, hence the nullopt.
  EXPECT_EQ(d->issue.links[0], api::IssueLink(api::IssueLink::Url{"u", std::nullopt}));
  // The same status read from an issue list fails.
  EXPECT_FALSE(api::IssueEntry::from_json(J("{'status':{'todo':{}}}")).ok());
}

TEST(IssueDetailRead, Failures) {
  std::string entry = kEntryMembers;
  // Cuts one member from a copy of the entry text, from its quoted key through the comma before
  // the next key. For the last member no `,'` follows, so everything to the end goes and the comma
  // left behind is popped. The key must be present: `at` is not checked, and erasing at npos
  // throws.
  auto without = [&](std::string_view key) {
    std::string e = entry;
    auto at = e.find("'" + std::string(key) + "'");
    auto end = e.find(",'", at + 1);
    e.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (!e.empty() && e.back() == ',') e.pop_back();
    return e;
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // With `content` and `createdBy` both missing, `content` is named, and an unknown priority gives
  // way to it as well. A repeated key is reported even when its second use lies in the entry half,
  // as with `title`. The array form is refused for this record.
  const Case cases[] = {
      {detail("'content':'b','comments':[]"), "missing field `activity`"},
      {detail("'comments':[],'activity':[]", without("createdBy")), "missing field `content`"},
      {detail("'content':'b','comments':[],'activity':[]", without("createdBy")), "missing field `createdBy`"},
      {detail("'content':'b','content':'c','comments':[],'activity':[]"), "duplicate field `content`"},
      {detail("'content':'b','comments':[],'activity':[],'title':'again'"), "duplicate field `title`"},
      {detail("'comments':[],'activity':[],'priority':'critical'", without("priority")), "missing field `content`"},
      {detail("'content':'b','comments':[],'activity':[],'priority':'critical'", without("priority")),
       "unknown variant `critical`, expected one of `none`, `urgent`, `high`, `medium`, `low`"},
      {detail("'content':'b','comments':[],'activity':[],'status':7", without("status")),
       "invalid type: integer `7`, expected string or map"},
      {detail("'content':'b','comments':[],'activity':[],'status':{}", without("status")),
       "invalid value: map, expected map with a single key"},
      {detail("'content':'b','comments':[{}],'activity':[]"), "missing field `id`"},
      {detail("'content':'b','comments':[],'activity':[],'links':[{'kind':7,'id':'x'}]", without("links")),
       "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {J("['body',[],[]]"), "invalid type: sequence, expected struct IssueDetail"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(IssueDetail::from_json(c.text), c.error)) << c.text;
}

TEST(IssueDetailRead, HeldFailureIsReportedAtTheEndOfTheObject) {
  // The entry half is `title` alone, so `id` and others are missing too, yet the title's wrong
  // type is what gets reported.
  std::string text = detail("'content':'b','comments':[],'activity':[]", "'title':null");
  auto d = IssueDetail::from_json(text);
  ASSERT_FALSE(d.ok());
  // One line: the column is that of the closing brace, the object's last character.
  EXPECT_EQ(d.error().message,
            "invalid type: null, expected a string at line 1 column " + std::to_string(text.size()));
}

}  // namespace
