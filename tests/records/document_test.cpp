/*
 * Checks how document entries, links, details, backlinks and attachments are read, and how a
 * folder path is worked out from a list of entries. Much of the input is written with single
 * quotes and passed through J before a reader sees it. The tests of entries, details and backlinks
 * build on one shared set of members, kEntry, through entry(), so a change there reaches them
 * together. Messages are compared through fails_with; the last test looks at the position in the
 * message as well.
 */
#include "api/records/document.h"

#include "api/records/attachment.h"
#include "json/json.h"
#include "../support/records.h"

using namespace records_test;
using api::DocumentDetail;
using api::DocumentEntry;

namespace {

// Members without the braces, so that entry() can append more. It has no parentId: tests rely on
// that when they expect an empty parent and when they add the key themselves. It does have a
// title, which a later case repeats to get a duplicate.
const char* kEntry =
    "'id':'d1','workspaceId':'w1','kind':'document','title':'Notes','links':[{'kind':'space','id':'s1'}],"
    "'position':1.5,'createdAt':1700000000000,'updatedAt':1700000000001";

// Adds the comma only when there is something to append, as JSON allows no trailing comma. The
// result has already been through J, so callers join it to other converted text as it is.
std::string entry(std::string_view extra = "") {
  return J("{" + std::string(kEntry) + (extra.empty() ? "" : ",") + std::string(extra) + "}");
}

TEST(DocumentEntryRead, Values) {
  auto e = DocumentEntry::from_json(entry());
  // An ASSERT and not an EXPECT, because the lines below dereference the result and need a value
  // there.
  ASSERT_TRUE(reads(e));
  EXPECT_FALSE(e->parent_id);
  EXPECT_EQ(e->kind, api::DocumentKind::Document);
  ASSERT_EQ(e->links.size(), 1u);
  EXPECT_EQ(e->links[0].kind, api::DocumentLinkKind::Space);
  EXPECT_EQ(e->position, 1.5);

  // An explicit null parent and an absent one must give equal entries.
  auto nulled = DocumentEntry::from_json(entry("'parentId':null"));
  ASSERT_TRUE(reads(nulled));
  EXPECT_EQ(*nulled, *e);

  // The array order is id, workspaceId, parentId, kind, title, links, position, createdAt,
  // updatedAt. The link inside is an array too, and the integer -2 is read as the floating point
  // position -2.0.
  auto arr = DocumentEntry::from_json(J("['f','w','p','folder','F',[['group','g']],-2,1,2]"));
  ASSERT_TRUE(reads(arr));
  EXPECT_EQ(arr->parent_id, "p");
  EXPECT_EQ(arr->kind, api::DocumentKind::Folder);
  EXPECT_EQ(arr->position, -2.0);
  EXPECT_EQ(arr->links[0].kind, api::DocumentLinkKind::Group);
}

TEST(DocumentEntryRead, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  // A bad value is reported as soon as it is met, so {'kind':'page'} names the variant and not the
  // missing id. The row for a missing links therefore has to supply the other required members.
  // 1.0 is refused for an i64 although it is whole, and 9223372036854775808 is 2^63, one more than
  // an i64 can hold.
  const Case cases[] = {
      {J("{'kind':'page'}"), "unknown variant `page`, expected `document` or `folder`"},
      {J("{'links':[{'kind':'issue','id':'i'}]}"), "unknown variant `issue`, expected `group` or `space`"},
      {J("{'position':'1'}"), "invalid type: string \"1\", expected f64"},
      {J("{'position':null}"), "invalid type: null, expected f64"},
      {J("{'createdAt':1.0}"), "invalid type: floating point `1.0`, expected i64"},
      {J("{'updatedAt':9223372036854775808}"), "invalid value: integer `9223372036854775808`, expected i64"},
      {J("{'links':null}"), "invalid type: null, expected a sequence"},
      {J("{'id':'d','workspaceId':'w','kind':'folder','title':'t','position':1,'createdAt':1,'updatedAt':1}"),
       "missing field `links`"},
      {J("['f','w',null,'folder','F',[],1,1]"), "invalid length 8, expected struct DocumentEntry with 9 elements"},
      {J("{'links':[['space']]}"), "invalid length 1, expected struct DocumentLink with 2 elements"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(DocumentEntry::from_json(c.text), c.error)) << c.text;
  // The first element is valid, so the message comes from the second: one bad entry fails the
  // whole list and is not skipped.
  EXPECT_TRUE(fails_with(DocumentEntry::list_from_json("[" + entry() + J(",{'kind':'x'}]")),
                         "unknown variant `x`, expected `document` or `folder`"));
}

TEST(DocumentLinkRead, ObjectAndArrayAlike) {
  auto a = api::DocumentLink::from_json(J("{'kind':'space','id':'s1'}"));
  auto b = api::DocumentLink::from_json(J("['space','s1']"));
  ASSERT_TRUE(reads(a));
  ASSERT_TRUE(reads(b));
  EXPECT_EQ(*a, *b);
}

TEST(DocumentLinkRead, Held) {
  // Dereferences the parse result unchecked, so the text given here has to be valid JSON. It lets
  // the link be read from a parsed value and not from text.
  auto parse = [](std::string_view text) { return *json::parse(J(text)); };
  // The kind comes after the id and is written as a map with one key, here with an empty object as
  // its content.
  auto held = api::DocumentLink::from_value(parse("{'id':'s1','kind':{'space':{}}}"));
  ASSERT_TRUE(reads(held));
  EXPECT_EQ(*held, (api::DocumentLink{api::DocumentLinkKind::Space, "s1"}));
  // The map form of a variant needs exactly one key to name it, and {} has none.
  EXPECT_TRUE(fails_with(api::DocumentLink::from_value(parse("{'kind':{},'id':'s'}")),
                         "invalid value: map, expected map with a single key"));
  EXPECT_TRUE(fails_with(api::DocumentLink::from_value(parse("['group','g','x']")),
                         "invalid length 3, expected 2 elements in sequence"));
}

TEST(DocumentDetailRead, FlattenedEntry) {
  // The entry's members stand beside content in one object, in another order than in kEntry.
  // Unknown keys, here zzz at the start and other at the end, are skipped together with their
  // values, and the entry must still equal one read on its own.
  auto d = DocumentDetail::from_json(J("{'zzz':1,'content':'# Hi','title':'Notes','id':'d1','workspaceId':'w1',"
                                       "'kind':'document','links':[['space','s1']],'position':1.5,"
                                       "'createdAt':1700000000000,'updatedAt':1700000000001,'other':[{}]}"));
  ASSERT_TRUE(reads(d));
  EXPECT_EQ(d->content, "# Hi");
  auto plain = DocumentEntry::from_json(entry());
  ASSERT_TRUE(reads(plain));
  EXPECT_EQ(d->entry, *plain);
}

TEST(DocumentDetailRead, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Unlike an entry, a detail has no array form. With both content and entry members absent,
  // content is named first; once it is present, the first absent entry member is named, here
  // workspaceId. The second title clashes with the one in kEntry.
  const Case cases[] = {
      {J("['x']"), "invalid type: sequence, expected struct DocumentDetail"},
      {J("{'title':'t'}"), "missing field `content`"},
      {J("{'content':'a','content':'b'}"), "duplicate field `content`"},
      {entry("'content':'c','title':'again'"), "duplicate field `title`"},
      {J("{'content':'c','id':'d'}"), "missing field `workspaceId`"},
      {entry("'content':'c','parentId':7"), "invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(DocumentDetail::from_json(c.text), c.error)) << c.text;
}

TEST(DocumentBacklinksRead, Forms) {
  auto b = api::DocumentBacklinks::from_json("{\"documents\":[" + entry() + "],\"issues\":[]}");
  ASSERT_TRUE(reads(b));
  EXPECT_EQ(b->documents.size(), 1u);
  auto arr = api::DocumentBacklinks::from_json("[[],[]]");
  ASSERT_TRUE(reads(arr));
  // Both lists are required, and a fault inside an issue comes out as the message for the whole
  // record.
  EXPECT_TRUE(fails_with(api::DocumentBacklinks::from_json(J("{'documents':[],'issues':[{'id':'i'}]}")),
                         "missing field `identifier`"));
  EXPECT_TRUE(fails_with(api::DocumentBacklinks::from_json(J("{'documents':[]}")), "missing field `issues`"));
  EXPECT_TRUE(fails_with(api::DocumentBacklinks::from_json("[[]]"),
                         "invalid length 1, expected struct DocumentBacklinks with 2 elements"));
}

TEST(DocumentTree, FolderPath) {
  // c lies in b and b in a, while x and y are each other's parent. From c the path collects Mid
  // and then Top, and is returned with the outermost folder first and without the title of c
  // itself.
  auto list = DocumentEntry::list_from_json(J(
      "[['a','w',null,'folder','Top',[],0,0,0],['b','w','a','folder','Mid',[],0,0,0],"
      "['c','w','b','document','Doc',[],0,0,0],['x','w','y','folder','X',[],0,0,0],['y','w','x','folder','Y',[],0,0,0]]"));
  ASSERT_TRUE(reads(list));
  EXPECT_EQ(api::folder_path(*list, "c"), (std::vector<std::string>{"Top", "Mid"}));
  // An entry at the top and an id that is not in the list both give an empty path, so a caller
  // cannot tell the two apart by it.
  EXPECT_EQ(api::folder_path(*list, "a"), std::vector<std::string>{});
  EXPECT_EQ(api::folder_path(*list, "missing"), std::vector<std::string>{});
  // A loop in the parents ends the path instead of running forever.
  EXPECT_EQ(api::folder_path(*list, "x").size(), 1u);
}

TEST(DocumentAttachmentRead, Values) {
  const char* base = "'id':'a','documentId':'d','name':'f.png','mime':'image/png','kind':'','url':'/u','embed':'![[f]]'";
  // Takes the size as raw JSON text, so that -1, 1.5 and the largest u64 reach the reader exactly
  // as written.
  auto with_size = [&](const char* size) { return J(std::string("{") + base + ",'size':" + size + "}"); };
  auto zero = api::DocumentAttachment::from_json(with_size("0"));
  ASSERT_TRUE(reads(zero));
  EXPECT_EQ(zero->size, 0u);
  EXPECT_EQ(zero->kind, "");
  // 18446744073709551615 is 2^64 - 1. Passing it through a double would round it up to 2^64, so
  // this fails if the size is not read as an integer.
  auto max = api::DocumentAttachment::from_json(with_size("18446744073709551615"));
  ASSERT_TRUE(reads(max));
  EXPECT_EQ(max->size, 18446744073709551615u);
  // A negative integer has the right type but is out of range, "invalid value"; a fraction has the
  // wrong type, "invalid type".
  EXPECT_TRUE(fails_with(api::DocumentAttachment::from_json(with_size("-1")), "invalid value: integer `-1`, expected u64"));
  EXPECT_TRUE(fails_with(api::DocumentAttachment::from_json(with_size("1.5")),
                         "invalid type: floating point `1.5`, expected u64"));
  EXPECT_TRUE(fails_with(api::DocumentAttachment::from_json(J("{'id':'a','documentId':'d','name':'n','size':1,'mime':'m','kind':'k','url':'u'}")),
                         "missing field `embed`"));
  EXPECT_TRUE(fails_with(api::DocumentAttachment::from_json(J("{'url':null}")), "invalid type: null, expected a string"));
  EXPECT_TRUE(fails_with(api::DocumentAttachment::from_json(J("['a','d','n',1,'m','k','u']")),
                         "invalid length 7, expected struct DocumentAttachment with 8 elements"));
  auto list = api::DocumentAttachment::list_from_json(J("[['a','d','n',1,'m','k','u','e']]"));
  ASSERT_TRUE(reads(list));
  EXPECT_EQ((*list)[0].embed, "e");
}

}  // namespace

namespace {

// Takes the number after the last " column ", which is 8 characters long: "... column 27" gives
// 27. Without such a part it gives 0. Searching from the end passes over the same words quoted
// earlier in a message.
std::size_t column_of(const std::string& message) {
  auto at = message.rfind(" column ");
  return at == std::string::npos ? 0 : std::stoul(message.substr(at + 8));
}

TEST(DocumentDetailRead, WhereFailuresStand) {
  // A failure of the entry is found once the object has ended; one of its own member at once.
  std::string held = J("{'content':'c','id':'d','workspaceId':'w','kind':'page','title':'t','links':[],"
                       "'position':1,'createdAt':1,'updatedAt':2}");
  auto a = DocumentDetail::from_json(held);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(without_position(a.error().message), "unknown variant `page`, expected `document` or `folder`");
  // The size of the text is the column of its closing brace, far beyond the place where 'page'
  // stands.
  EXPECT_EQ(column_of(a.error().message), held.size());

  std::string own = J("{'content':'c','content':'d','id':'d','workspaceId':'w','kind':'document','title':'t',"
                      "'links':[],'position':1,'createdAt':1,'updatedAt':2}");
  auto b = DocumentDetail::from_json(own);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(without_position(b.error().message), "duplicate field `content`");
  // The second content key ends at column 24, so a limit of 30 leaves a little room but still
  // rules out a failure reported at the end of the object.
  EXPECT_LT(column_of(b.error().message), 30u);
}

}  // namespace
