/*
 * Reads a LibraryView and its LibraryItems, in which no key is required: an empty object or an
 * empty array gives a default view. A key that is present must still hold the right type, and null
 * is accepted only for some fields. Items and the view itself may be arrays, filled from the
 * front.
 */
#include "api/records/library.h"

#include "../support/records.h"

using namespace records_test;
using api::LibraryItem;
using api::LibraryView;

namespace {

TEST(LibraryViewRead, EmptyForms) {
  for (const char* text : {"{}", "[]", " { } "}) {
    auto v = LibraryView::from_json(text);
    ASSERT_TRUE(reads(v)) << text;
    EXPECT_TRUE(v->scopes.empty() && v->scope.empty() && v->items.empty() && v->places.empty());
  }
  auto item = LibraryItem::from_json("{}");
  ASSERT_TRUE(reads(item));
  EXPECT_EQ(*item, LibraryItem{});
  EXPECT_EQ(item->first_at, 0.0);
}

TEST(LibraryViewRead, Values) {
  // `places` repeats the key `a`: the last value wins, which leaves two places and "3" for `a`.
  // The first item is an array of two elements that fill `kind` and `key`, the rest staying
  // default. `sticker` shows that `kind` is kept as plain text, and null empties `spaceId`,
  // `pullRequest` and `changed`.
  auto v = LibraryView::from_json(J(
      "{'scopes':['agent','space'],'scope':'agent','places':{'a':'1','b':'2','a':'3'},'items':["
      "['branch','feature/x'],"
      "{'kind':'branch','key':'k','title':'T','pullRequest':{'number':4,'url':'u','status':'open'},"
      "'changed':false,'firstAt':-3,'lastAt':1.25,'spaceId':null},"
      "{'kind':'sticker','pullRequest':null,'changed':null,'detail':'d','url':'u','path':'p','status':'s',"
      "'conversationId':'c','tool':'claude'}]}"));
  ASSERT_TRUE(reads(v));
  EXPECT_EQ(v->scopes, (std::vector<std::string>{"agent", "space"}));
  EXPECT_EQ(v->places.size(), 2u);
  EXPECT_EQ(v->places.at("a"), "3");
  ASSERT_EQ(v->items.size(), 3u);
  EXPECT_EQ(v->items[0].kind, "branch");
  EXPECT_EQ(v->items[0].key, "feature/x");
  EXPECT_FALSE(v->items[0].pull_request);
  const auto& branch = v->items[1];
  ASSERT_TRUE(branch.pull_request);
  EXPECT_EQ(branch.pull_request->number, 4u);
  EXPECT_EQ(branch.pull_request->status, "open");
  EXPECT_EQ(branch.changed, false);
  EXPECT_EQ(branch.first_at, -3.0);
  EXPECT_EQ(branch.last_at, 1.25);
  EXPECT_FALSE(branch.space_id);
  const auto& other = v->items[2];
  EXPECT_EQ(other.kind, "sticker");
  EXPECT_FALSE(other.pull_request);
  EXPECT_FALSE(other.changed);
  EXPECT_EQ(other.tool, "claude");
  EXPECT_EQ(other.conversation_id, "c");
}

TEST(LibraryViewRead, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Null is refused for the view's text, list and map and for an item's `firstAt`, although each
  // of these may be absent. Arrays may be short but not long: a fifth element of the view or a
  // fifteenth of an item fails as trailing characters.
  const Case cases[] = {
      {"{'scope':null}", "invalid type: null, expected a string"},
      {"{'scopes':null}", "invalid type: null, expected a sequence"},
      {"{'places':null}", "invalid type: null, expected a map"},
      {"{'places':{'a':1}}", "invalid type: integer `1`, expected a string"},
      {"{'items':[{'title':3}]}", "invalid type: integer `3`, expected a string"},
      {"{'items':[{'firstAt':null}]}", "invalid type: null, expected f64"},
      {"{'items':[{'changed':'yes'}]}", "invalid type: string \"yes\", expected a boolean"},
      {"{'items':[{'pullRequest':{'number':-1}}]}", "invalid value: integer `-1`, expected u32"},
      {"{'items':[{'pullRequest':nul}]}", "expected ident"},
      {"[[],'',[],{},1]", "trailing characters"},
      {"{'items':[['a','b','c',null,null,null,null,null,null,null,null,'t',1,2,3]]}", "trailing characters"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(LibraryView::from_json(J(c.text)), c.error)) << c.text;
}

}  // namespace
