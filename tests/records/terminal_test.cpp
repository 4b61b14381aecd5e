/*
 * Checks how free terminals and path hits are read from JSON, and two helpers on hits: the lookup
 * by text and the conversion of the modification time to whole milliseconds. Free terminals have
 * two required fields and go through both the text and the value reader. Path hits have no
 * required field and are read from an already parsed value, so their tests parse first and then
 * call from_value or list_from_value.
 */
#include "api/records/terminal.h"

#include <cmath>
#include <limits>

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(FreeTerminal, CasesOnBothRoads) {
  // Tool and branch are optional and accept null. Title is a plain string: it may be left out,
  // which gives "", but an explicit null is refused.
  records_test::expect_both_roads<FreeTerminal>({
      {R"({"id": "t1", "folder": "/home"})", "ok"},
      {R"({"id": "t1", "folder": "/home", "tool": null, "branch": null})", "ok"},
      {R"({"id": "t1", "folder": "/home", "title": null})", "invalid type: null, expected a string"},
      {R"({"id": "t1"})", "missing field `folder`"},
      {R"({"folder": "/home"})", "missing field `id`"},
      {R"(["t1", "/home"])", "ok"},
      {R"(["t1"])", "invalid length 1, expected struct FreeTerminal with 5 elements"},
      {R"([])", "invalid length 0, expected struct FreeTerminal with 5 elements"},
      {R"(["t1", "/home", "claude", "T", "main"])", "ok"},
  });
  auto t = FreeTerminal::from_json(R"(["t1", "/home"])");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (FreeTerminal{"t1", "/home", std::nullopt, "", std::nullopt}));
  // One element more than the five fields must fail; the wording is left open here.
  EXPECT_NE(error_of(FreeTerminal::from_json(R"(["t1", "/home", null, "", null, 6])")), "ok");
  EXPECT_EQ(error_of(FreeTerminal::from_json(R"({"id": "a", "id": "b", "folder": "/"})")), "duplicate field `id`");
}

TEST(FreeTerminal, List) {
  auto empty = FreeTerminal::list_from_json("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(error_of(FreeTerminal::list_from_json(R"({"id": "t1", "folder": "/"})")),
            "invalid type: map, expected a sequence");
  // The second entry has no folder, so the whole list is refused and the valid first entry is not
  // returned.
  EXPECT_EQ(error_of(FreeTerminal::list_from_json(R"([{"id": "t1", "folder": "/"}, {"id": "t2"}])")),
            "missing field `folder`");
}

TEST(TerminalPathHit, Cases) {
  // Turns text into a hit in two steps. A syntax error is passed on under the same result type, so
  // a malformed row would show its parse message.
  auto read = [](std::string_view text) -> corvex::Result<TerminalPathHit> {
    auto parsed = json::parse(text);
    if (!parsed) return corvex::Error(parsed.error().message);
    return TerminalPathHit::from_value(*parsed);
  };
  // Both the empty object and the empty array are accepted, since every field has a default. Seven
  // elements fill the record and an eighth is an error.
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"([])", "ok"},
          {R"({"mtimeMs": 1700000000000})", "ok"},
          {R"({"mtimeMs": 12.5})", "ok"},
          {R"({"mtimeMs": "12"})", "invalid type: string \"12\", expected f64"},
          {R"({"openable": 1})", "invalid type: integer `1`, expected a boolean"},
          {R"(["a", "/a", "image", null, true, false, 3])", "ok"},
          {R"(["a", "/a", "image", null, true, false, 3, 4])", "invalid length 8, expected fewer elements in array"},
      },
      read);
  auto empty = read("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, TerminalPathHit{});
  auto image = read(R"({"text": "a.png", "path": "/x/a.png", "kind": "image", "openable": true, "conversationId": "c"})");
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->is_image());
  EXPECT_EQ(image->conversation_id, "c");
}

TEST(TerminalPathHit, ListMustBeAnArrayAndPairsFirstHit) {
  auto parsed = json::parse(R"([{"text": "a", "path": "/1"}, {"text": "b", "path": "/2"}, {"text": "a", "path": "/3"}])");
  ASSERT_TRUE(parsed);
  auto hits = TerminalPathHit::list_from_value(*parsed);
  ASSERT_TRUE(hits) << hits.error().message;
  ASSERT_EQ(hits->size(), 3u);
  // The text "a" occurs twice, with /1 and /3, and the earlier entry wins. Matching is
  // case-sensitive, and a text that is not found gives a null pointer, so callers must check
  // before using it.
  EXPECT_EQ(find_path_hit(*hits, "a")->path, "/1");
  EXPECT_EQ(find_path_hit(*hits, "b")->path, "/2");
  EXPECT_EQ(find_path_hit(*hits, "A"), nullptr);
  EXPECT_EQ(find_path_hit(*hits, "c"), nullptr);
  EXPECT_EQ(error_of(TerminalPathHit::list_from_value(json::Value::object({{"text", "a"}}))),
            "invalid type: map, expected a sequence");
}

TEST(TerminalPathHit, MtimeAsWholeMilliseconds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double mtime;
    int64_t expect;
  };
  // Fractions are cut toward zero, so -3.5 gives -3 where rounding down would give -4. NaN becomes
  // 0 and values out of range stop at the int64 limits; a bare cast would be undefined behaviour
  // for those inputs.
  for (Row row : {Row{1500.7, 1500}, Row{-3.5, -3}, Row{std::nan(""), 0}, Row{inf, INT64_MAX},
                  Row{-inf, INT64_MIN}, Row{1e300, INT64_MAX}}) {
    TerminalPathHit hit;
    hit.mtime_ms = row.mtime;
    EXPECT_EQ(hit.mtime_ms_int(), row.expect) << row.mtime;
  }
}

}  // namespace
