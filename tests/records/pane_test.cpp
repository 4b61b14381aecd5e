/*
 * Checks how pane summaries, their file reference and their waiting state are read from JSON. The
 * tables run each input through both the text reader and the parsed-value reader, and pair it with
 * `ok` or the exact error. Separate tests then look at the fields that come out, at the time an
 * agent has waited and at the wire names.
 */
#include "api/records/pane.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::Case;
using records_test::error_of;

TEST(PaneSummary, MinimalObjectLeavesEverythingElseNone) {
  auto p = PaneSummary::from_json(R"({"id": "p1", "number": 2, "label": "2"})");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->id, "p1");
  EXPECT_EQ(p->number, 2u);
  EXPECT_EQ(p->label, "2");
  // One check covers all of these fields, because the chain of `||` is false only when each of
  // them is empty.
  EXPECT_FALSE(p->name || p->conversation_id || p->mode || p->activity || p->tool || p->title ||
               p->file || p->waiting);
}

TEST(PaneSummary, FullObjectReadsEveryField) {
  // The wire uses camel case, so `conversationId` has to arrive in conversation_id.
  auto p = PaneSummary::from_json(R"({"id": "p1", "number": 1, "name": "build", "label": "build",
      "conversationId": "c1", "mode": "chat", "activity": "blocked", "tool": "codex", "title": "T",
      "file": {"path": "/a/b.rs", "name": "b.rs"},
      "waiting": {"kind": "queued", "command": "make", "position": 2, "since": 1700}})");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->name, "build");
  EXPECT_EQ(p->conversation_id, "c1");
  EXPECT_EQ(p->mode, ConversationMode::Chat);
  EXPECT_EQ(p->activity, AgentActivity::Blocked);
  EXPECT_EQ(p->tool, "codex");
  EXPECT_EQ(p->title, "T");
  EXPECT_EQ(p->file, (PaneFileRef{"/a/b.rs", "b.rs"}));
  EXPECT_EQ(p->waiting, (AgentWaiting{WaitingKind::Queued, "make", 2u, 1700}));
}

// Both readers accept the same input and give the same results and errors.
TEST(PaneSummary, CasesOnBothRoads) {
  // With both `id` and `label` missing, `id` is named, as it comes first in field order.
  // 4294967295 is the largest u32 and the next integer fails; 1.0 is refused even though it is
  // whole. In array errors the length is the zero-based position of the first missing element that
  // may not be left out. It can therefore exceed the number given: five elements report 6, because
  // position 5 may be absent but position 6 may not. Nine of the eleven elements are enough.
  records_test::expect_both_roads<PaneSummary>({
      {R"({"number": 1, "label": "1"})", "missing field `id`"},
      {R"({"id": "p", "number": 1})", "missing field `label`"},
      {R"({"number": 1})", "missing field `id`"},
      {R"({"id": "p", "number": 4294967295, "label": "x"})", "ok"},
      {R"({"id": "p", "number": 4294967296, "label": "x"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": "p", "number": -1, "label": "x"})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": "p", "number": 1.0, "label": "x"})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"id": "p", "number": "1", "label": "x"})", "invalid type: string \"1\", expected u32"},
      {R"({"id": "p", "number": 1, "label": "x", "mode": "chat"})", "ok"},
      {R"({"id": "p", "number": 1, "label": "x", "mode": "Chat"})",
       "unknown variant `Chat`, expected `terminal` or `chat`"},
      {R"({"id": "p", "number": 1, "label": "x", "mode": null, "activity": null})", "ok"},
      {R"({"id": "p", "number": 1, "label": "x", "activity": "done"})",
       "unknown variant `done`, expected one of `idle`, `working`, `blocked`"},
      {R"({"id": "p", "number": 1, "label": "x", "file": {"path": "/a"}})", "missing field `name`"},
      {R"({"id": "p", "number": 1, "label": "x", "extra": {"deep": [1, {"x": null}]}, "more": null})",
       "ok"},
      {R"(["p", 1, null, "x", null, null, null, null, null])", "ok"},
      {R"(["p", 1, null, "x", null])",
       "invalid length 6, expected struct PaneSummary with 11 elements"},
      {R"(["p", 1, null, "x", null, null, null])",
       "invalid length 8, expected struct PaneSummary with 11 elements"},
      {R"(["p", 1, null])", "invalid length 3, expected struct PaneSummary with 11 elements"},
      {R"([])", "invalid length 0, expected struct PaneSummary with 11 elements"},
      {R"("pane")", "invalid type: string \"pane\", expected struct PaneSummary"},
      {R"(null)", "invalid type: null, expected struct PaneSummary"},
  });
}

TEST(PaneSummary, KeyGivenTwiceInTextFails) {
  // The repeated key is an error in itself; the later value doesn't replace the earlier one.
  EXPECT_EQ(error_of(PaneSummary::from_json(R"({"id": "p", "number": 1, "label": "x", "label": "y"})")),
            "duplicate field `label`");
}

TEST(PaneSummary, TextErrorsCarryTheirPosition) {
  auto p = PaneSummary::from_json("{\"id\": \"p\",\n \"number\": -1}");
  ASSERT_FALSE(p);
  // Column 13 is the last digit of `-1` on the second line. The number is checked as it is read,
  // so this error comes before the missing `label` is noticed. The texts compared through error_of
  // leave the position out.
  EXPECT_EQ(p.error().message, "invalid value: integer `-1`, expected u32 at line 2 column 13");
}

TEST(AgentWaiting, Cases) {
  // `running` is no known kind and still reads. `since` may be negative, but 9223372036854775808
  // is one more than an i64 can hold. Two elements report length 3, since the position at index 2
  // may be absent and `since` at index 3 may not.
  records_test::expect_both_roads<AgentWaiting>({
      {R"({"kind": "queued", "command": "make", "since": 1})", "ok"},
      {R"({"kind": "running", "command": "make", "since": 1})", "ok"},
      {R"({"kind": "queued", "command": "make"})", "missing field `since`"},
      {R"({"kind": "queued", "command": "make", "since": 1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"kind": "queued", "command": "make", "since": -5})", "ok"},
      {R"({"kind": "queued", "command": "make", "since": 9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"(["queued", "make", null, 7])", "ok"},
      {R"(["queued", "make"])", "invalid length 3, expected struct AgentWaiting with 4 elements"},
      {R"(["queued"])", "invalid length 1, expected struct AgentWaiting with 4 elements"},
  });
}

TEST(AgentWaiting, KindsAndPosition) {
  struct Row {
    const char* kind;
    WaitingKind expect;
  };
  // Unknown and wrongly cased kinds become Other instead of failing, unlike the mode and activity
  // of a pane, which reject such text.
  for (Row row : {Row{"queued", WaitingKind::Queued}, Row{"background", WaitingKind::Background},
                  Row{"other", WaitingKind::Other}, Row{"running", WaitingKind::Other},
                  Row{"Queued", WaitingKind::Other}, Row{"", WaitingKind::Other}}) {
    auto w = AgentWaiting::from_json(std::string(R"({"command": "c", "since": 0, "kind": ")") + row.kind + "\"}");
    ASSERT_TRUE(w) << row.kind;
    EXPECT_EQ(w->kind, row.expect) << row.kind;
    EXPECT_EQ(w->position, std::nullopt);
  }
  // The array form needs an explicit null to skip the position and reach `since` as the fourth
  // element.
  auto w = AgentWaiting::from_json(R"(["queued", "make", null, 7])");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->position, std::nullopt);
  EXPECT_EQ(w->since, 7);
}

TEST(AgentWaiting, TimeWaitedNeverNegative) {
  AgentWaiting w{WaitingKind::Queued, "make", std::nullopt, 1000};
  EXPECT_EQ(w.waited_ms(1500), 500);
  // The given time lies before `since`, as can happen when two clocks differ, and the result is
  // held at 0 instead of -100.
  EXPECT_EQ(w.waited_ms(900), 0);
  // The true difference is about twice INT64_MAX, and a plain signed subtraction would overflow,
  // which is undefined behaviour in C++. The result must stop at INT64_MAX.
  w.since = INT64_MIN;
  EXPECT_EQ(w.waited_ms(INT64_MAX), INT64_MAX);
}

TEST(PaneFileRef, ArrayNeedsBothElements) {
  // Neither element has a default, so the length reported here equals the number given.
  EXPECT_EQ(error_of(PaneFileRef::from_json(R"(["/a"])")),
            "invalid length 1, expected struct PaneFileRef with 2 elements");
  EXPECT_EQ(error_of(PaneFileRef::from_json(R"(["/a", "a"])")), "ok");
}

TEST(Enumerations, WireNames) {
  EXPECT_EQ(wire_name(AgentActivity::Working), "working");
  EXPECT_EQ(wire_name(ConversationMode::Terminal), "terminal");
  // The unknown text itself isn't kept in the enumeration: a kind read from `running` is written
  // as `other`.
  EXPECT_EQ(wire_name(WaitingKind::Other), "other");
}

}  // namespace
