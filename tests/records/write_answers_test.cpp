/*
 * Checks the small records that come back from write requests, reading each from a parsed value.
 * Every table pairs a JSON text with "ok" or the exact failure message and hands it to a reader
 * built on one shared helper. Several records embed the same tab text, so a change to what a tab
 * requires shows up in more than one table.
 */
#include "api/records/write_answers.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// A tab with the fields needed to be accepted. It is spliced into larger texts as a complete JSON
// object, so it must stay valid on its own.
const std::string kTab = R"({"id": "t1", "spaceId": "s1", "number": 1, "label": "1", "panes": [],
    "layout": {"kind": "pane", "paneId": "p1"}})";

// Parses first and then converts. A parse failure is passed on as an error of the target type, so
// a table can compare it in the same way as a conversion failure.
template <typename T>
corvex::Result<T> value_of(const std::string& text) {
  auto parsed = json::parse(text);
  if (!parsed) return corvex::Error(parsed.error().message);
  return T::from_value(*parsed);
}

TEST(Created, Cases) {
  // Unknown keys are skipped in an object, but a surplus array element is refused because it has
  // no slot.
  records_test::expect_cases(
      {
          {R"({"id": "w1"})", "ok"},
          {R"({"id": "w1", "name": "x", "more": [1]})", "ok"},
          {R"({"id": 5})", "invalid type: integer `5`, expected a string"},
          {R"({})", "missing field `id`"},
          {R"(["w1"])", "ok"},
          {R"([])", "invalid length 0, expected struct Created with 1 element"},
          {R"(["w1", "x"])", "invalid length 2, expected fewer elements in array"},
      },
      [](std::string_view t) { return value_of<Created>(std::string(t)); });
  EXPECT_EQ(value_of<Created>(R"({"id": "w1", "x": 1})")->id, "w1");
}

TEST(DraftStarted, Cases) {
  // With {"tab": null} the type error wins over the missing id, since present members are read
  // before absent ones are looked for. With {} the first field, id, is reported.
  records_test::expect_cases(
      {
          {R"({"id": "d1", "tab": )" + kTab + "}", "ok"},
          {R"({"id": "d1"})", "missing field `tab`"},
          {R"({"id": "d1", "tab": null})", "invalid type: null, expected struct TabSummary"},
          {R"({})", "missing field `id`"},
          {R"({"tab": null})", "invalid type: null, expected struct TabSummary"},
          {R"(["d1"])", "invalid length 1, expected struct DraftStarted with 2 elements"},
          {R"(["d1", )" + kTab + "]", "ok"},
      },
      [](std::string_view t) { return value_of<DraftStarted>(std::string(t)); });
}

TEST(ClosedPane, Cases) {
  // The tab may be absent from an object, yet an empty array fails: the array form needs its slot
  // filled, if just with null.
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"({"tab": null})", "ok"},
          {R"({"tab": )" + kTab + "}", "ok"},
          {R"([])", "invalid length 0, expected struct ClosedPane with 1 element"},
          {R"([null])", "ok"},
          {R"({"tab": {"id": "t"}})", "missing field `spaceId`"},
      },
      [](std::string_view t) { return value_of<ClosedPane>(std::string(t)); });
  EXPECT_EQ(value_of<ClosedPane>("{}")->tab, std::nullopt);
  EXPECT_EQ(value_of<ClosedPane>(R"({"tab": )" + kTab + "}")->tab->id, "t1");
}

TEST(FreeTerminalSpace, Cases) {
  // In the second row the layout in array form gets through, and what is reported is the label
  // missing from the tab.
  records_test::expect_cases(
      {
          {R"({"spaceId": "s9", "tab": )" + kTab + "}", "ok"},
          {R"({"spaceId": "s9", "tab": {"id": "t1", "spaceId": "s1", "number": 1, "panes": [], "layout": ["pane", "p"]}})",
           "missing field `label`"},
          {R"({"tab": )" + kTab + "}", "missing field `spaceId`"},
          {R"({"spaceId": "s9"})", "missing field `tab`"},
          {R"(["s9"])", "invalid length 1, expected struct FreeTerminalSpace with 2 elements"},
      },
      [](std::string_view t) { return value_of<FreeTerminalSpace>(std::string(t)); });
}

}  // namespace
