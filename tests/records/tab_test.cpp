/*
 * Checks how a tab, a list of tabs and a tab target are read from JSON, in both object and array
 * form. tab() and tab_array() build the input text from the same pane and layout constants, and
 * the tests alter that text to reach one rule at a time. Many rows go through from_json and
 * from_value alike, and the few inputs on which the two give different messages have a test of
 * their own. Expected errors are compared word for word, so a change of wording in the readers
 * shows up here.
 */
#include "api/records/tab.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// The pane id p1 here and in the layout below must stay the same if the sample tab is to describe
// one consistent pane.
const std::string kPanes = R"([{"id": "p1", "number": 1, "label": "1"}])";
const std::string kLayout = R"({"kind": "pane", "paneId": "p1"})";

// A tab object with the required keys and `more` members after them.
std::string tab(const std::string& more = "") {
  // `more` follows the layout value directly, so it has to start with a comma.
  return R"({"id": "t1", "spaceId": "s1", "number": 3, "label": "3", "panes": )" + kPanes +
         R"(, "layout": )" + kLayout + more + "}";
}

// A tab array of its first `n` elements.
std::string tab_array(int n) {
  // There are 13 values in positional order, so `n` must lie between 0 and 13; the loop does not
  // check it.
  const std::vector<std::string> all = {R"("t1")", R"("s1")", "3", "null", R"("3")", R"("number")",
                                        R"("agent")", kPanes, kLayout, "null", "null", "false", "null"};
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + all[i];
  return out + "]";
}

TEST(TabSummary, MinimalObjectTakesDefaults) {
  auto t = TabSummary::from_json(tab());
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->id, "t1");
  EXPECT_EQ(t->space_id, "s1");
  EXPECT_EQ(t->number, 3u);
  EXPECT_EQ(t->name, std::nullopt);
  EXPECT_EQ(t->label_source, LabelSource::Number);
  EXPECT_EQ(t->naming, TabNaming::Agent);
  ASSERT_EQ(t->panes.size(), 1u);
  EXPECT_EQ(t->layout, PaneLayout::pane("p1"));
  EXPECT_EQ(t->activity, std::nullopt);
  EXPECT_EQ(t->parent_tab_id, std::nullopt);
  EXPECT_FALSE(t->preview);
  EXPECT_EQ(t->created_by, std::nullopt);
}

TEST(TabSummary, CasesOnBothRoads) {
  std::string no_label = tab();
  // This takes out the first "label" in the text, which is the tab's own. The pane's label comes
  // later and stays, so the error can only be about the tab.
  no_label.erase(no_label.find(R"("label")"), std::string(R"("label": "3", )").size());
  // Stops right after the layout key; a row supplies the layout value and the closing brace.
  const std::string head = R"({"id": "t1", "spaceId": "s1", "number": 1, "label": "1", "panes": [], "layout": )";
  // In the array rows the length names the first position that cannot be defaulted. Six elements
  // lack index 6 (naming), which has a default, and then index 7 (panes), which has none, so the
  // message says 7. Nine elements fail at index 9: activity may be null, yet its place must be
  // filled.
  records_test::expect_both_roads<TabSummary>({
      {no_label, "missing field `label`"},
      {tab(R"(, "labelSource": "name", "naming": "both")"), "ok"},
      {tab(R"(, "naming": "Both")"), "unknown variant `Both`, expected one of `agent`, `number`, `both`"},
      {tab(R"(, "name": null, "activity": null)"), "ok"},
      {tab(R"(, "name": "build", "activity": "working")"), "ok"},
      {tab(R"(, "preview": true)"), "ok"},
      {tab(R"(, "preview": null)"), "invalid type: null, expected a boolean"},
      {tab(R"(, "preview": "yes")"), "invalid type: string \"yes\", expected a boolean"},
      {tab(R"(, "createdBy": {"tabId": "t0"}, "parentTabId": "t0")"), "ok"},
      {tab(R"(, "createdBy": null)"), "ok"},
      {tab(R"(, "whatever": {"a": [null, true]})"), "ok"},
      {tab_array(4), "invalid length 4, expected struct TabSummary with 13 elements"},
      {tab_array(6), "invalid length 7, expected struct TabSummary with 13 elements"},
      {tab_array(7), "invalid length 7, expected struct TabSummary with 13 elements"},
      {tab_array(8), "invalid length 8, expected struct TabSummary with 13 elements"},
      {tab_array(9), "invalid length 9, expected struct TabSummary with 13 elements"},
      {tab_array(10), "ok"},
      {tab_array(13), "ok"},
      {head + "null}", "invalid type: null, expected internally tagged enum PaneLayout"},
      {head + R"("pane"})", "invalid type: string \"pane\", expected internally tagged enum PaneLayout"},
      {R"({"id": "t", "spaceId": "s", "number": 1, "label": "1", "layout": ["pane", "p"],
          "panes": [{"id": "p", "number": -1, "label": "x"}]})",
       "invalid value: integer `-1`, expected u32"},
  });
}

// Text and value readers differ only where the JSON reader's own texts differ.
TEST(TabSummary, TextOnlyFailures) {
  EXPECT_EQ(error_of(TabSummary::from_json(tab(R"(, "labelSource": null)"))), "expected value");
  EXPECT_EQ(error_of(TabSummary::from_json(tab(R"(, "panes": [])"))), "duplicate field `panes`");
  // Parsing succeeds because null is valid JSON. The complaint comes later, from the value reader,
  // which sees a null where a variant is expected and words it differently from the text reader.
  auto parsed = json::parse(tab(R"(, "labelSource": null)"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(error_of(TabSummary::from_value(*parsed)), "invalid type: null, expected string or map");
}

// A null creator reads as no creator, but an empty object reads as a creator that is present with
// nothing set.
TEST(TabSummary, CreatorNullOrEmpty) {
  EXPECT_EQ(records_test::read_both<TabSummary>(tab(R"(, "createdBy": null)")).created_by, std::nullopt);
  EXPECT_EQ(records_test::read_both<TabSummary>(tab(R"(, "createdBy": {})")).created_by, Creator{});
}

TEST(TabSummary, MissingFieldsAreNamedInDeclarationOrder) {
  // Both spaceId and layout are absent, and the earlier field is the one reported.
  EXPECT_EQ(error_of(TabSummary::from_json(R"({"id": "t", "number": 1, "label": "1", "panes": []})")),
            "missing field `spaceId`");
  EXPECT_EQ(error_of(TabSummary::from_json(R"({})")), "missing field `id`");
}

TEST(TabSummary, NumberRange) {
  struct Row {
    const char* number;
    const char* expect;
  };
  // The first two rows sit on either side of the u32 maximum. 2.0 is refused although it is whole,
  // because the reader goes by how the number is written.
  for (Row row : {Row{"4294967295", "ok"}, Row{"4294967296", "invalid value: integer `4294967296`, expected u32"},
                  Row{"-1", "invalid value: integer `-1`, expected u32"},
                  Row{"2.0", "invalid type: floating point `2.0`, expected u32"},
                  Row{"\"2\"", "invalid type: string \"2\", expected u32"}}) {
    std::string text = R"({"id": "t", "spaceId": "s", "label": "l", "panes": [], "layout": ["pane", "p"], "number": )" +
                       std::string(row.number) + "}";
    EXPECT_EQ(error_of(TabSummary::from_json(text)), row.expect) << row.number;
  }
}

TEST(TabSummary, ArrayOfTenReadsWithDefaults) {
  auto t = TabSummary::from_json(tab_array(10));
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->parent_tab_id, std::nullopt);
  EXPECT_FALSE(t->preview);
  EXPECT_EQ(t->created_by, std::nullopt);
  EXPECT_EQ(t->naming, TabNaming::Agent);
}

TEST(TabSummary, ListFailsWhole) {
  auto ok = TabSummary::list_from_json("[" + tab() + ", " + tab() + "]");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->size(), 2u);
  // Whitespace around and inside the list is allowed, in contrast to the stray x after the list
  // further down.
  auto empty = TabSummary::list_from_json(" [ ] \n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  std::string bad = tab();
  // The 14 is the length of "kind": "pane". The first match is the layout's, as the sample pane
  // has no kind. One bad tab makes the whole list fail, even after a good one.
  bad.replace(bad.find(R"("kind": "pane")"), 14, R"("kind": "row")");
  EXPECT_EQ(error_of(TabSummary::list_from_json("[" + tab() + ", " + bad + "]")),
            "unknown variant `row`, expected `pane` or `split`");
  EXPECT_EQ(error_of(TabSummary::list_from_json("[" + tab() + "] x")), "trailing characters");
}

// The reader's nesting limit of 127 counts from the top of the answer: in a tab listing the layout's
// root is the third level, so 124 splits above a pane read and 125 do not.
TEST(TabSummary, LayoutDepthInAListing) {
  // Each split leaves its object open at "second", so the next split or the final pane nests
  // inside it, and the closing braces are added in one go at the end.
  auto listing_with = [](int splits) {
    std::string layout;
    for (int i = 0; i < splits; ++i)
      layout += R"({"kind": "split", "id": "s", "direction": "down", "ratio": 0.5, "first": ["pane", "p1"], "second": )";
    layout += R"({"kind": "pane", "paneId": "p1"})" + std::string(splits, '}');
    return R"([{"id": "t1", "spaceId": "s1", "number": 1, "label": "1", "panes": [], "layout": )" + layout + "}]";
  };
  // The list and the tab take 2 levels, the splits 124 and the pane 1, which makes exactly 127.
  EXPECT_EQ(error_of(TabSummary::list_from_json(listing_with(124))), "ok");
  EXPECT_EQ(error_of(TabSummary::list_from_json(listing_with(125))), "recursion limit exceeded");
}

TEST(TabTarget, Cases) {
  auto t = TabTarget::from_json(R"({"tab": )" + tab() + R"(, "paneId": "p1"})");
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->pane_id, "p1");
  EXPECT_EQ(t->kind, std::nullopt);
  // The array form puts the tab first and the pane id second. The third element, kind, may be left
  // off, so this equals the object read above.
  auto arr = TabTarget::from_json("[" + tab() + R"(, "p1"])");
  ASSERT_TRUE(arr) << arr.error().message;
  EXPECT_EQ(*arr, *t);
  // The keys come in a different order here, which must not matter.
  auto kind = TabTarget::from_json(R"({"kind": "agent", "paneId": "p1", "tab": )" + tab() + "}");
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->kind, "agent");
  EXPECT_EQ(error_of(TabTarget::from_json(R"({"tab": )" + tab() + "}")), "missing field `paneId`");
  EXPECT_EQ(error_of(TabTarget::from_json("[" + tab() + "]")),
            "invalid length 1, expected struct TabTarget with 3 elements");
  EXPECT_EQ(error_of(TabTarget::from_json(R"({"tab": null, "paneId": "p"})")),
            "invalid type: null, expected struct TabSummary");
  EXPECT_EQ(error_of(TabTarget::from_json(R"({"tab": )" + tab() + R"(, "paneId": "p1"} {"tab": 1})")),
            "trailing characters");
}

TEST(TabEnumerations, WireNames) {
  EXPECT_EQ(wire_name(LabelSource::Agent), "agent");
  EXPECT_EQ(wire_name(TabNaming::Both), "both");
}

}  // namespace
