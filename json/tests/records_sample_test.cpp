// One record from each family of hub records, declared as their own modules will declare them,
// read through the library with the texts those records' rules quote.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.h"

namespace hub {

// Workbench: the layout tree of a tab, a union tagged by "kind", nesting through its splits.
enum class SplitDirection { Right, Down };
// Declared ahead of its definition, as the tables further down refer to one another's types.
JSON_TYPE(SplitDirection);

// The layout holds splits and a split holds layouts, so one has to be named before it is complete;
// shared_ptr can point to an incomplete type.
struct PaneLayout;
struct PaneLeaf {
  std::string paneId;
  bool operator==(const PaneLeaf&) const = default;
};
JSON_TYPE(PaneLeaf);
// It has no equality operator: a defaulted one would compare the child pointers and not the nodes
// behind them, so the test looks at members and at the written text.
struct PaneSplit {
  std::string id;
  SplitDirection direction = SplitDirection::Right;
  float ratio = 0;
  std::shared_ptr<PaneLayout> first;
  std::shared_ptr<PaneLayout> second;
};
JSON_TYPE(PaneSplit);
// A struct derived from the variant, not an alias for it, because an alias could not be declared
// ahead for PaneSplit to point to.
struct PaneLayout : std::variant<PaneLeaf, PaneSplit> {
  using variant::variant;
};
JSON_TYPE(PaneLayout);

// Agents: the sender of an inbox message; every field optional, the last may be left off.
struct InboxSender {
  std::optional<std::string> conversationId;
  std::optional<std::string> paneId;
  std::optional<std::string> name;
  std::optional<std::string> tool;
  bool operator==(const InboxSender&) const = default;
};
JSON_TYPE(InboxSender);

// Checks: one step of a check job.
enum class CheckRunState { Passed, Failed, Cancelled, Running, Queued, Skipped };
JSON_TYPE(CheckRunState);
struct CheckStep {
  std::uint32_t number = 0;
  std::string name;
  CheckRunState state = CheckRunState::Queued;
  std::optional<std::int64_t> startedAt;
  std::optional<std::int64_t> completedAt;
  bool operator==(const CheckStep&) const = default;
};
JSON_TYPE(CheckStep);

// Setup: the state of a writing provider's key.
struct WritingKey {
  bool configured = false;
  std::optional<std::string> hint;
  bool operator==(const WritingKey&) const = default;
};
JSON_TYPE(WritingKey);

JSON_TYPE(SplitDirection) {
  static const json::Enum<SplitDirection> e("SplitDirection",
                                            {{"right", SplitDirection::Right}, {"down", SplitDirection::Down}});
  return e;
}
JSON_TYPE(PaneLeaf) {
  // The name given here is for messages; the tag that selects the variant in the text is set in
  // the union's table.
  static const auto r = json::Record<PaneLeaf>::variant("PaneLayout::Pane").required("paneId", &PaneLeaf::paneId);
  return r;
}

// A child node held behind a pointer: read and written as the node itself.
bool read_child(json::Input& in, std::shared_ptr<PaneLayout>& out) {
  // The node must exist before its codec can fill it. If the read fails, out keeps the partly
  // filled node and the false result is what tells the caller.
  out = std::make_shared<PaneLayout>();
  return json::Codec<PaneLayout>::read(in, *out);
}
// Needs a node behind the pointer: the children of a default PaneSplit are null, and both must be
// set before it is written.
void write_child(json::Writer& w, const std::shared_ptr<PaneLayout>& v) { json::Codec<PaneLayout>::write(w, *v); }

JSON_TYPE(PaneSplit) {
  // The order of the fields is the order of the array form after the tag, and also the order of
  // writing.
  static const auto r = json::Record<PaneSplit>::variant("PaneLayout::Split")
                            .required("id", &PaneSplit::id)
                            .required("direction", &PaneSplit::direction)
                            .required("ratio", &PaneSplit::ratio)
                            .custom("first", &PaneSplit::first, json::Presence::Required, read_child, write_child)
                            .custom("second", &PaneSplit::second, json::Presence::Required, read_child, write_child);
  return r;
}
JSON_TYPE(PaneLayout) {
  // The variants are listed in error messages in this order: "expected `pane` or `split`".
  static const auto u =
      json::Union<PaneLayout>("PaneLayout", "kind").variant<PaneLeaf>("pane").variant<PaneSplit>("split");
  return u;
}
JSON_TYPE(InboxSender) {
  // In an object each of the four may be absent. In an array the plain optional ones still need
  // their place, and only the last, with its default, may be left off: three elements read, one
  // does not.
  static const auto r = json::Record<InboxSender>("InboxSender")
                            .optional("conversationId", &InboxSender::conversationId)
                            .optional("paneId", &InboxSender::paneId)
                            .optional("name", &InboxSender::name)
                            .optional_default("tool", &InboxSender::tool);
  return r;
}
JSON_TYPE(CheckRunState) {
  static const json::Enum<CheckRunState> e("CheckRunState", {{"passed", CheckRunState::Passed},
                                                             {"failed", CheckRunState::Failed},
                                                             {"cancelled", CheckRunState::Cancelled},
                                                             {"running", CheckRunState::Running},
                                                             {"queued", CheckRunState::Queued},
                                                             {"skipped", CheckRunState::Skipped}});
  return e;
}
JSON_TYPE(CheckStep) {
  // The two times are optional in an object, yet the array form needs all five elements.
  static const auto r = json::Record<CheckStep>("CheckStep")
                            .required("number", &CheckStep::number)
                            .required("name", &CheckStep::name)
                            .required("state", &CheckStep::state)
                            .optional("startedAt", &CheckStep::startedAt)
                            .optional("completedAt", &CheckStep::completedAt);
  return r;
}
JSON_TYPE(WritingKey) {
  static const auto r = json::Record<WritingKey>("WritingKey")
                            .required("configured", &WritingKey::configured)
                            .optional_default("hint", &WritingKey::hint);
  return r;
}

}  // namespace hub

namespace {

// Gives "ok" for a read that succeeds, so that one string comparison covers both outcomes.
template <typename T>
std::string text_error(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? "ok" : r.error().message;
}
// Takes the road through a Value. Text that does not parse at all gives the parser's message,
// which carries a place; errors from from_value do not.
template <typename T>
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return v.error().message;
  auto r = json::from_value<T>(*v);
  return r ? "ok" : r.error().message;
}
// The message without its place.
std::string bare(std::string m) {
  auto at = m.find(" at line ");
  return at == std::string::npos ? m : m.substr(0, at);
}

}  // namespace

using namespace hub;

TEST(HubRecords, PaneLayoutReadsBothFormsToAnyDepth) {
  // The first pane has its tag in front and the second has it last; both are written back with the
  // tag first.
  auto a = json::from_text<PaneLayout>(
      R"({"kind": "split", "id": "s1", "direction": "down", "ratio": 0.25, "first": {"kind": "pane", "paneId": "a"}, "second": {"paneId": "b", "kind": "pane"}})");
  ASSERT_TRUE(a) << a.error().message;
  const auto& s = std::get<PaneSplit>(*a);
  EXPECT_EQ(s.direction, SplitDirection::Down);
  EXPECT_EQ(s.ratio, 0.25f);
  EXPECT_EQ(std::get<PaneLeaf>(*s.first).paneId, "a");
  EXPECT_EQ(std::get<PaneLeaf>(*s.second).paneId, "b");
  EXPECT_EQ(json::to_text(*a),
            R"({"kind":"split","id":"s1","direction":"down","ratio":0.25,"first":{"kind":"pane","paneId":"a"},"second":{"kind":"pane","paneId":"b"}})");

  // The two forms may be mixed within one tree: an array split here holds one array pane and one
  // object pane, and the integer 1 serves as a ratio.
  auto b = json::from_text<PaneLayout>(R"(["split","s1","right",1,["pane","a"],{"kind":"pane","paneId":"b"}])");
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(std::get<PaneSplit>(*b).ratio, 1.0f);

  auto huge = json::from_text<PaneLayout>(R"({"kind":"split","id":"s","direction":"right","ratio":1e39,"first":["pane","a"],"second":["pane","b"]})");
  ASSERT_TRUE(huge);
  EXPECT_TRUE(std::isinf(std::get<PaneSplit>(*huge).ratio));

  // The messages are given without their place so that both roads can be held to the same text.
  // The length in "invalid length 4" leaves out the tag, and of two missing fields, id and ratio,
  // the one declared first is named.
  struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"kind":"Pane","paneId":"p"})", "unknown variant `Pane`, expected `pane` or `split`"},
      {R"({"kind":"split","id":"s","direction":"left","ratio":1,"first":["pane","a"],"second":["pane","b"]})",
       "unknown variant `left`, expected `right` or `down`"},
      {R"({"kind":"split","id":"s","direction":"right","ratio":1,"first":["pane","a"]})", "missing field `second`"},
      {R"({"kind":"split","direction":"right","first":["pane","a"],"second":["pane","b"]})", "missing field `id`"},
      {R"(["split","s1","right",0.5,["pane","a"]])",
       "invalid length 4, expected struct variant PaneLayout::Split with 5 elements"},
      {"[]", "missing field `kind`"},
      {R"({"paneId":"p"})", "missing field `kind`"},
      {R"({"kind":"pane","kind":"pane","paneId":"p"})", "duplicate field `kind`"},
      {R"({"kind":"split","id":"s","direction":"right","ratio":"0.5","first":["pane","a"],"second":["pane","b"]})",
       "invalid type: string \"0.5\", expected f32"},
      {"null", "invalid type: null, expected internally tagged enum PaneLayout"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bare(text_error<PaneLayout>(c.text)), c.expected) << c.text;
    // The text with a repeated kind is left out here: a Value keeps just the later of two equal
    // keys, so on this road the duplicate is gone before the union sees it.
    if (std::string(c.text).find("\"kind\":\"pane\",\"kind\"") == std::string::npos) {
      EXPECT_EQ(value_error<PaneLayout>(c.text), c.expected) << c.text;
    }
  }

  // 127 levels in all: the root split and 125 below it, all objects, with a pane at the bottom.
  std::string deep = R"({"kind":"pane","paneId":"p"})";
  // Each round wraps one more split around the tree, so 126 rounds and the pane make 127 levels.
  // The array panes in second sit beside the nested child and add no depth of their own.
  for (int i = 0; i < 126; ++i)
    deep = R"({"kind":"split","id":"s","direction":"right","ratio":0.5,"first":)" + deep + R"(,"second":["pane","q"]})";
  EXPECT_EQ(text_error<PaneLayout>(deep), "ok");
  // One split more makes 128 levels, which is refused.
  std::string deeper = R"({"kind":"split","id":"s","direction":"right","ratio":0.5,"first":)" + deep + R"(,"second":["pane","q"]})";
  EXPECT_EQ(bare(text_error<PaneLayout>(deeper)), "recursion limit exceeded");
}

TEST(HubRecords, InboxSenderHasOnlyOptionalFields) {
  EXPECT_EQ(*json::from_text<InboxSender>("{}"), InboxSender{});
  EXPECT_EQ(*json::from_text<InboxSender>(R"({"name":"n","paneId":null})"), (InboxSender{{}, {}, "n", {}}));
  EXPECT_EQ(*json::from_text<InboxSender>(R"(["c","p","n"])"), (InboxSender{"c", "p", "n", {}}));
  // Column 5 is the closing bracket, where the reader learns that the array is too short.
  EXPECT_EQ(text_error<InboxSender>(R"(["c"])"),
            "invalid length 1, expected struct InboxSender with 4 elements at line 1 column 5");
  EXPECT_EQ(text_error<InboxSender>("null"), "invalid type: null, expected struct InboxSender at line 1 column 4");
}

TEST(HubRecords, CheckStepIsStrict) {
  // Besides a plain string, an enum value may be written as an object with its name as the key and
  // null as the value.
  auto s = json::from_text<CheckStep>(R"({"number":1,"name":"build","state":{"passed":null},"startedAt":null})");
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->state, CheckRunState::Passed);
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":1,"name":"b","state":"success"})")),
            "unknown variant `success`, expected one of `passed`, `failed`, `cancelled`, `running`, `queued`, `skipped`");
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":1,"name":"b","state":null})")), "expected value");
  EXPECT_EQ(bare(text_error<CheckStep>(R"([1,"b","passed"])")),
            "invalid length 3, expected struct CheckStep with 5 elements");
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":1.5,"name":"b","state":"passed"})")),
            "invalid type: floating point `1.5`, expected u32");
  // 4294967296 is 2^32, one past the largest u32.
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":4294967296,"name":"b","state":"passed"})")),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":1,"name":"b","state":"passed","startedAt":"5"})")),
            "invalid type: string \"5\", expected i64");
  // The name and state are missing as well, but the duplicate is met while reading, before missing
  // fields are looked for.
  EXPECT_EQ(bare(text_error<CheckStep>(R"({"number":1,"number":2})")), "duplicate field `number`");
}

TEST(HubRecords, WritingKeyArrayFormMayEndAfterTheRequiredField) {
  EXPECT_EQ(*json::from_text<WritingKey>("[true]"), (WritingKey{true, {}}));
  // The hint holds a character of several bytes, which has to come through unchanged.
  EXPECT_EQ(*json::from_text<WritingKey>(R"({"hint":"sk-…4f","configured":true})"), (WritingKey{true, "sk-…4f"}));
  EXPECT_EQ(text_error<WritingKey>("[]"), "invalid length 0, expected struct WritingKey with 2 elements at line 1 column 2");
  // From text the reader stops at the first element it has no field for, here the 1 at column 11.
  // A Value already knows its size, so the other road reports the full length of 3.
  EXPECT_EQ(text_error<WritingKey>(R"([true,"h",1])"), "trailing characters at line 1 column 11");
  EXPECT_EQ(value_error<WritingKey>(R"([true,"h",1])"), "invalid length 3, expected fewer elements in array");
  // Leaving hint out is allowed, but null for the required flag is a type error, placed at the
  // last letter of null.
  EXPECT_EQ(text_error<WritingKey>(R"({"configured":null})"),
            "invalid type: null, expected a boolean at line 1 column 18");
  EXPECT_EQ(text_error<WritingKey>("5"), "invalid type: integer `5`, expected struct WritingKey at line 1 column 1");
}
