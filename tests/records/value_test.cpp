// Readers of answers that the hub client parses into a value first.

#include "api/records/dashboard.h"
#include "api/records/diagram.h"
#include "api/records/document.h"
#include "api/records/issue.h"
#include "api/records/issue_label.h"
#include "json/json.h"
#include "../support/records.h"

using namespace records_test;

namespace {

json::Value parse(std::string_view text) {
  auto v = json::parse(J(text));
  // EXPECT is needed here because ASSERT leaves the function with a bare return, which does not
  // compile in a function that returns a value. After a failed parse the test therefore carries on
  // with a default value.
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

const char* kEntry =
    "{'id':'i1','identifier':'CX-7','workspaceId':'w1','number':7,'title':'t','status':'todo',"
    "'priority':'high','labelIds':[],'links':[{'kind':'url','url':'u'}],'position':1,'createdBy':'owner',"
    "'createdAt':1,'updatedAt':2}";

TEST(FromValue, IssueEntryMatchesText) {
  auto a = api::IssueEntry::from_value(parse(kEntry));
  auto b = api::IssueEntry::from_json(J(kEntry));
  ASSERT_TRUE(reads(a));
  ASSERT_TRUE(reads(b));
  EXPECT_EQ(*a, *b);
  // A parsed value has kept the later of two equal keys.
  auto later = api::IssueEntry::from_value(parse(std::string(kEntry).insert(1, "'title':'first',")));
  ASSERT_TRUE(reads(later));
  // The inserted title stands before the original one, so keeping the first of the two would give
  // "first".
  EXPECT_EQ(later->title, "t");
}

TEST(FromValue, IssueEntryFailures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The short objects lack nearly all required fields, yet the bad member is what gets reported:
  // members are read as they come, and absence is checked afterwards. The last row has twenty
  // elements for nineteen slots, so it fails on length alone.
  const Case cases[] = {
      {"'x'", "invalid type: string \"x\", expected struct IssueEntry"},
      {"{'status':7}", "invalid type: integer `7`, expected string or map"},
      {"{'status':{}}", "invalid value: map, expected map with a single key"},
      {"{'status':{'done':null,'todo':null}}", "invalid value: map, expected map with a single key"},
      {"{'status':{'done':1}}", "invalid type: integer `1`, expected unit"},
      {"{'status':'started'}",
       "unknown variant `started`, expected one of `backlog`, `todo`, `in_progress`, `in_review`, `done`, `canceled`"},
      {"{'links':[{'kind':6,'url':'u'}]}", "invalid type: integer `6`, expected variant identifier"},
      {"['i1','CX-7','w1',7,'t','backlog','low',[],null,[],1.5,null,null,'owner',null,1,2,null,null,5]",
       "invalid length 20, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto r = api::IssueEntry::from_value(parse(c.text));
    EXPECT_TRUE(fails_with(r, c.error)) << c.text;
    if (!r.ok()) {
      // A parsed value has no text position left, so the message must not carry one.
      EXPECT_EQ(r.error().message.find(" at line "), std::string::npos);
    }
  }
  auto done = api::IssueEntry::from_value(parse(std::string(kEntry).replace(std::string(kEntry).find("'todo'"), 6, "{'done':null}")));
  ASSERT_TRUE(reads(done));
  EXPECT_EQ(done->status, api::IssueStatus::Done);
}

TEST(FromValue, StartedIssue) {
  // Key order is free and the unknown 'x' is skipped.
  auto s = api::StartedIssue::from_value(
      parse(std::string("{'tabId':'t','issue':") + kEntry + ",'spaceId':'s','conversationId':'c','x':1}"));
  ASSERT_TRUE(reads(s));
  EXPECT_EQ(s->issue.id, "i1");
  EXPECT_EQ(s->tab_id, "t");
  // By position the order is issue, space, tab, conversation, unlike the key order above.
  // Comparing with the object form would expose two swapped string slots.
  auto arr = api::StartedIssue::from_value(parse(std::string("[") + kEntry + ",'s','t','c']"));
  ASSERT_TRUE(reads(arr));
  EXPECT_EQ(*arr, *s);
  EXPECT_TRUE(fails_with(api::StartedIssue::from_value(parse(std::string("{'issue':") + kEntry + ",'spaceId':'s','conversationId':'c'}")),
                         "missing field `tabId`"));
  // The outer object is complete, so the error has to come from the nested issue, which has an id
  // but no identifier.
  EXPECT_TRUE(fails_with(api::StartedIssue::from_value(parse("{'issue':{'id':'i'},'spaceId':'s','tabId':'t','conversationId':'c'}")),
                         "missing field `identifier`"));
  // Two elements fill issue and space; the tab slot at index 2 is the first one missing, which
  // gives the length in the message.
  EXPECT_TRUE(fails_with(api::StartedIssue::from_value(parse(std::string("[") + kEntry + ",'s']")),
                         "invalid length 2, expected struct StartedIssue with 4 elements"));
  EXPECT_TRUE(fails_with(api::StartedIssue::from_value(parse("3")), "invalid type: integer `3`, expected struct StartedIssue"));
}

TEST(FromValue, IssueLabelAndLink) {
  auto l = api::IssueLabel::from_value(parse("{'id':'l','workspaceId':'w','name':'Bug','color':'#aabbcc','isGroup':false}"));
  ASSERT_TRUE(reads(l));
  EXPECT_EQ(l->color, "#aabbcc");
  EXPECT_TRUE(fails_with(api::IssueLabel::from_value(parse("{'id':'l','workspaceId':'w','name':'Bug','color':'#aabbcc'}")),
                         "missing field `isGroup`"));
  // The tag may follow the fields it governs, so the reader cannot rely on kind coming first.
  auto link = api::IssueLink::from_value(parse("{'id':'d','kind':'document'}"));
  ASSERT_TRUE(reads(link));
  EXPECT_EQ(*link, api::IssueLink(api::IssueLink::Document{"d"}));
  // The tag is not counted: three elements minus 'space' leave two where one id is expected.
  EXPECT_TRUE(fails_with(api::IssueLink::from_value(parse("['space','a','b']")),
                         "invalid length 2, expected 1 element in sequence"));
}

TEST(FromValue, DocumentDetail) {
  // The content and the fields of the entry share one flat object, and the entry is stored as a
  // member of its own. The link kind uses the map form with an empty object, which is accepted
  // like null.
  const char* text =
      "{'content':'# Hi','id':'d1','workspaceId':'w1','kind':'document','title':'Notes',"
      "'links':[{'kind':{'space':{}},'id':'s1'}],'position':1,'createdAt':1,'updatedAt':2,'other':true}";
  auto d = api::DocumentDetail::from_value(parse(text));
  ASSERT_TRUE(reads(d));
  EXPECT_EQ(d->content, "# Hi");
  EXPECT_EQ(d->entry.links.at(0).kind, api::DocumentLinkKind::Space);
  // This object lacks several entry fields as well, but the missing content is reported first.
  // With content present, the first missing entry field is named.
  EXPECT_TRUE(fails_with(api::DocumentDetail::from_value(parse("{'id':'d'}")), "missing field `content`"));
  EXPECT_TRUE(fails_with(api::DocumentDetail::from_value(parse("{'content':'c'}")), "missing field `id`"));
  // A record with a flattened part has no array form, so a sequence is refused by type and not by
  // length.
  EXPECT_TRUE(fails_with(api::DocumentDetail::from_value(parse("['c']")),
                         "invalid type: sequence, expected struct DocumentDetail"));
}

TEST(FromValue, DashboardMatchesText) {
  // The array lists the four optional slots between title and the two timestamps, nine elements in
  // total.
  for (const char* text : {"{'id':'d','workspaceId':'w','title':'T','icon':null,'createdAt':1,'updatedAt':2}",
                           "['d','w','T','i','c','p',3,1,2]"}) {
    auto a = api::Dashboard::from_value(parse(text));
    auto b = api::Dashboard::from_json(J(text));
    ASSERT_TRUE(reads(a)) << text;
    ASSERT_TRUE(reads(b)) << text;
    EXPECT_EQ(*a, *b);
  }
  EXPECT_TRUE(fails_with(api::Dashboard::from_value(parse("['d','w','T',null,null,null,null,1,2,3]")),
                         "invalid length 10, expected fewer elements in array"));
  // The length in the message is not the number of elements given. The three elements fill the
  // required strings, slots 3 to 6 are optional and read as absent, and the reader stops at slot
  // 7, the first required one that is missing.
  EXPECT_TRUE(fails_with(api::Dashboard::from_value(parse("['d','w','T']")),
                         "invalid length 7, expected struct Dashboard with 9 elements"));
  EXPECT_TRUE(fails_with(api::Dashboard::from_value(parse("'d'")), "invalid type: string \"d\", expected struct Dashboard"));
}

TEST(FromValue, RenderedDiagram) {
  auto d = api::RenderedDiagram::from_value(parse("{'svg':'<svg/>','width':640,'height':480,'theme':'dark'}"));
  ASSERT_TRUE(reads(d));
  EXPECT_EQ(d->width, 640.0f);
  EXPECT_EQ(d->height, 480.0f);
  auto arr = api::RenderedDiagram::from_value(parse("['<svg/>',640,480.5]"));
  ASSERT_TRUE(reads(arr));
  // 480.5 is exact in binary floating point, so plain equality is enough after narrowing to float.
  EXPECT_EQ(arr->height, 480.5f);
  struct Case {
    const char* text;
    const char* error;
  };
  // Whole numbers are accepted for the float fields, but a number in quotes is not converted.
  const Case cases[] = {
      {"['<svg/>',1,2,3]", "invalid length 4, expected fewer elements in array"},
      {"['<svg/>',1]", "invalid length 2, expected struct RenderedDiagram with 3 elements"},
      {"{'svg':'<svg/>','width':'640','height':1}", "invalid type: string \"640\", expected f32"},
      {"{'svg':null,'width':1,'height':1}", "invalid type: null, expected a string"},
      {"{'svg':'<svg/>','width':1}", "missing field `height`"},
      {"true", "invalid type: boolean `true`, expected struct RenderedDiagram"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(api::RenderedDiagram::from_value(parse(c.text)), c.error)) << c.text;
}

}  // namespace
