/*
 * Checks how a SpaceSummary is read from JSON text, walked as a tree and built as a draft
 * placeholder. The space() helper assembles one object as text; the object-form tests pass it, or
 * an edited copy, to from_json and compare either the resulting fields or the exact error text.
 * Trees are made by placing one space() result inside the children array of another. error_of
 * reduces a result to a string that is "ok" on success, so accepted and refused inputs are
 * compared the same way. The tests share no mutable state, so their order does not matter.
 */
#include "api/records/space.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// A space object with the required keys, `children` and `more` members.
std::string space(const std::string& id, const std::string& children = "[]", const std::string& more = "") {
  // Both arguments are pasted in as raw JSON. `children` must be a whole value, such as "[]" or
  // "null", and `more` must open with its own comma because it lands directly after that value.
  return R"({"id": ")" + id + R"(", "kind": "folder", "name": "N", "path": "/p",
      "agents": {"working": 1, "idle": 2, "blocked": 0}, "tabCount": 4, "customIcon": false,
      "children": )" + children + more + "}";
}

TEST(SpaceSummary, MinimalObject) {
  auto s = SpaceSummary::from_json(space("s1"));
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->kind, SpaceKind::Folder);
  EXPECT_EQ(s->tab_count, 4u);
  EXPECT_TRUE(s->tabs.empty());
  // The input names three counts, so the fourth is left at its default of 0.
  EXPECT_EQ(s->agents, (AgentCounts{1, 2, 0, 0}));
  EXPECT_FALSE(s->git || s->icon || s->appearance || s->created_by || s->draft);
  EXPECT_TRUE(s->children.empty());
}

TEST(SpaceSummary, FullObject) {
  // The text opens with a comma because it continues the object after its children value. The
  // tab's layout uses the array form, while the pull request state is a phrase outside any fixed
  // list, to show that it is kept word for word.
  std::string text = space("s1", "[]", R"(,
      "git": {"branch": "main", "repoName": "r", "isRoot": true, "linkedWorktree": false,
              "pullRequest": {"number": 7, "url": "u", "state": "Whatever It Is", "isDraft": true}},
      "tabs": [{"id": "t", "spaceId": "s1", "number": 1, "label": "1", "panes": [], "layout": ["pane", "p"]}],
      "icon": "x", "appearance": {"source": "default", "draw": {"type": "letter"}},
      "createdBy": {"conversationId": "c"}, "draft": {"followsName": true, "existingSpaceId": "s0"})");
  auto s = SpaceSummary::from_json(text);
  ASSERT_TRUE(s) << s.error().message;
  ASSERT_TRUE(s->git);
  EXPECT_EQ(s->git->branch, "main");
  EXPECT_EQ(s->git->pull_request, (PullRequestBadge{7, "u", "Whatever It Is", true}));
  EXPECT_EQ(s->tabs.size(), 1u);
  EXPECT_EQ(s->icon, "x");
  EXPECT_TRUE(s->appearance);
  EXPECT_EQ(s->created_by->conversation_id, "c");
  EXPECT_EQ(s->draft, (DraftInfo{true, "s0"}));
}

TEST(SpaceSummary, Cases) {
  std::string no_custom = space("s");
  // Removes the key, its value and the comma together, so what remains is still valid JSON and the
  // failure is about the missing key, not the syntax. If the spelling in space() changes, find
  // returns npos and erase throws.
  no_custom.erase(no_custom.find(R"("customIcon")"), std::string(R"("customIcon": false,)").size());
  // The git object is left open on purpose: each row that uses it adds its own closing brace, with
  // or without a pullRequest before it.
  const std::string git = R"(, "git": {"repoName": "r", "isRoot": false, "linkedWorktree": true)";
  // Rows pair an input with its expected error, or "ok". The edits call space("s") twice, once to
  // search and once to change, which works because both calls build identical text. The replaced
  // lengths must match the searched text: 6 covers folder without its quotes, 8 covers it with
  // them, so that an object or null can take the place of the whole string.
  records_test::expect_cases(
      {
          {space("s", "[]", R"(, "git": null)"), "ok"},
          {no_custom, "missing field `customIcon`"},
          {R"({"id": "s", "kind": "folder", "name": "N", "path": "/p", "agents": {"working": 1, "idle": 2, "blocked": 0},
              "tabCount": 4, "customIcon": false})", "missing field `children`"},
          {space("s", "null"), "invalid type: null, expected a sequence"},
          {space("s", "[]", R"(, "tabs": null)"), "invalid type: null, expected a sequence"},
          {space("s").replace(space("s").find("folder"), 6, "garden"),
           "unknown variant `garden`, expected one of `brain`, `folder`, `worktree`"},
          {space("s").replace(space("s").find(R"("folder")"), 8, R"({"brain": null})"), "ok"},
          {space("s").replace(space("s").find(R"("folder")"), 8, R"("Brain")"),
           "unknown variant `Brain`, expected one of `brain`, `folder`, `worktree`"},
          {space("s").replace(space("s").find(R"("folder")"), 8, R"({"brain": 1})"),
           "invalid type: integer `1`, expected unit"},
          {space("s").replace(space("s").find(R"("folder")"), 8, "null"), "expected value"},
          {space("s", "[]", git + "}"), "ok"},
          {space("s", "[]", git + R"(, "pullRequest": null})"), "ok"},
          {space("s", "[]", R"(, "git": {"repoName": "r", "linkedWorktree": true})"), "missing field `isRoot`"},
          {space("s", "[]", git + R"(, "pullRequest": {"number": -1, "url": "u", "state": "s", "isDraft": false}})"),
           "invalid value: integer `-1`, expected u32"},
          {space("s", "[]", git + R"(, "pullRequest": {"number": 4294967296, "url": "u", "state": "s", "isDraft": false}})"),
           "invalid value: integer `4294967296`, expected u32"},
          {space("s", "[]", R"(, "draft": {})"), "ok"},
          {space("s", "[]", R"(, "draft": {"followsName": null})"), "invalid type: null, expected a boolean"},
          {space("s").replace(space("s").find("tabCount"), 8, "tabcount"), "missing field `tabCount`"},
          {space("s").replace(space("s").find(R"("blocked": 0)"), 12, R"("blocked": 0, "done": null)"),
           "invalid type: null, expected u32"},
          {space("s").replace(space("s").find(R"("idle": 2, )"), 11, ""), "missing field `idle`"},
          {space("s", "[]", R"(, "kind": "brain")"), "duplicate field `kind`"},
      },
      [](std::string_view t) { return SpaceSummary::from_json(t); });
}

TEST(SpaceSummary, ArrayForm) {
  // Values stand in positional order, so the index decides which field each one fills. Nulls hold
  // the place of optional fields that are not given.
  const std::vector<std::string> all = {R"("s")", R"("folder")", R"("N")", R"("/p")", "null",
                                        "[1, 2, 3]", "1", "[]", "null", "false", "null", "[]", "null", "null"};
  auto array_of = [&](size_t n) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? ", " : "") + all[i];
    return out + "]";
  };
  // Twelve elements end with the last required position; the two after it, created_by and draft,
  // may be left off.
  auto twelve = SpaceSummary::from_json(array_of(12));
  ASSERT_TRUE(twelve) << twelve.error().message;
  EXPECT_EQ(twelve->agents, (AgentCounts{1, 2, 3, 0}));
  EXPECT_FALSE(twelve->created_by || twelve->draft);
  EXPECT_EQ(error_of(SpaceSummary::from_json(array_of(11))),
            "invalid length 11, expected struct SpaceSummary with 14 elements");
  // The reported length is the index of the first element that cannot be defaulted, not the number
  // supplied. With 7 elements, index 7 (the tabs) falls back to its default, then index 8 is
  // missing and has no fallback, hence 8.
  EXPECT_EQ(error_of(SpaceSummary::from_json(array_of(7))),
            "invalid length 8, expected struct SpaceSummary with 14 elements");
  EXPECT_EQ(error_of(SpaceSummary::from_json(array_of(14))), "ok");
  std::string short_counts = array_of(12);
  // The 9 is the length of "[1, 2, 3]". Three counts are enough, with the fourth defaulting to 0,
  // but two are not.
  short_counts.replace(short_counts.find("[1, 2, 3]"), 9, "[1, 2]");
  EXPECT_EQ(error_of(SpaceSummary::from_json(short_counts)),
            "invalid length 2, expected struct AgentCounts with 4 elements");
}

TEST(SpaceSummary, DescendantsWalkPreOrder) {
  std::string tree = space("root", "[" + space("A", "[" + space("A1") + ", " + space("A2") + "]") + ", " +
                                       space("B") + "]");
  auto s = SpaceSummary::from_json(tree);
  ASSERT_TRUE(s) << s.error().message;
  std::vector<std::string> ids;
  // The walk begins with the space itself and goes down each child's subtree before its next
  // sibling, so A1 and A2 come before B. Index 3 is therefore A2.
  for (const SpaceSummary* d : s->descendants()) ids.push_back(d->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"root", "A", "A1", "A2", "B"}));
  // References into the listing, not copies.
  EXPECT_EQ(s->descendants()[3], &s->children[0].children[1]);
  EXPECT_EQ(s->children[1].descendants().size(), 1u);
}

TEST(SpaceSummary, ChildrenNestThreeDeep) {
  auto s = SpaceSummary::from_json(space("a", "[" + space("b", "[" + space("c", "[" + space("d") + "]") + "]") + "]"));
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->children[0].children[0].children[0].id, "d");
  EXPECT_EQ(s->descendants().size(), 4u);
}

// Each nested space costs two levels of the reader's limit of 127 (its object and its "children"
// array): a lone space opens 2, so 62 levels of children beneath it read and 63 do not.
TEST(SpaceSummary, NestingIsBoundByTheReaderLimit) {
  // Wraps the leaf from the inside out, so a depth of n gives n + 1 spaces in a single chain.
  auto nested = [](int depth) {
    std::string text = space("leaf");
    for (int i = 0; i < depth; ++i) text = space("s" + std::to_string(i), "[" + text + "]");
    return text;
  };
  // The count is 2 + 62 * 2 = 126 levels, within 127; one more wrapper makes 128.
  auto deep = SpaceSummary::from_json(nested(62));
  ASSERT_TRUE(deep) << deep.error().message;
  EXPECT_EQ(deep->descendants().size(), 63u);
  EXPECT_EQ(deep->descendants().back()->id, "leaf");
  EXPECT_EQ(error_of(SpaceSummary::from_json(nested(63))), "recursion limit exceeded");
}

TEST(SpaceSummary, DraftPlaceholder) {
  // Only the id is set, which is enough to recognise the tab inside the placeholder.
  TabSummary tab;
  tab.id = "t1";
  SpaceSummary s = SpaceSummary::draft_placeholder("d1", tab);
  EXPECT_EQ(s.id, "d1");
  EXPECT_EQ(s.kind, SpaceKind::Folder);
  EXPECT_EQ(s.name, "New space");
  EXPECT_EQ(s.path, "");
  EXPECT_FALSE(s.git || s.icon || s.appearance || s.created_by);
  EXPECT_EQ(s.agents, AgentCounts{});
  // The count has to agree with the one tab held in the list.
  EXPECT_EQ(s.tab_count, 1u);
  ASSERT_EQ(s.tabs.size(), 1u);
  EXPECT_EQ(s.tabs[0].id, "t1");
  EXPECT_FALSE(s.custom_icon);
  EXPECT_TRUE(s.children.empty());
  EXPECT_EQ(s.draft, (DraftInfo{true, std::nullopt}));
}

}  // namespace
