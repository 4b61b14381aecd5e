/*
 * Checks the record of who created something, whose four members are all optional strings, read
 * from JSON text and from a parsed value. Absent and null members give the same record, while
 * wrong types, surplus elements and repeated members fail.
 */
#include "api/records/creator.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(Creator, Cases) {
  records_test::expect_both_roads<Creator>({
      {R"({})", "ok"},
      {R"([])", "ok"},
      {R"({"conversationId": "c1", "tabId": null})", "ok"},
      {R"(["c", null, "p", "s"])", "ok"},
      {R"({"spaceId": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"tabId": {}})", "invalid type: map, expected a string"},
      {R"(null)", "invalid type: null, expected struct Creator"},
  });
  // Five elements are one more than the record has fields. Both readers must refuse them, but the
  // wording is left open here, so the check is just for something other than "ok".
  EXPECT_NE(error_of(Creator::from_json(R"(["c", "t", "p", "s", "x"])")), "ok");
  EXPECT_NE(error_of(Creator::from_value(json::Value::array({"c", "t", "p", "s", "x"}))), "ok");
  EXPECT_EQ(error_of(Creator::from_json(R"({"tabId": "a", "tabId": "b"})")), "duplicate field `tabId`");
}

TEST(Creator, Fields) {
  auto empty = Creator::from_json("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Creator{});
  // The null tab and the absent members must compare equal, and the unknown list is skipped.
  auto c = Creator::from_json(R"({"conversationId": "c1", "tabId": null, "unknown": [1, 2]})");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (Creator{"c1", std::nullopt, std::nullopt, std::nullopt}));
  // The leading null holds the first position, so "t" lands in the tab and the two elements left
  // off stay empty.
  auto arr = Creator::from_json(R"([null, "t"])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, (Creator{std::nullopt, "t", std::nullopt, std::nullopt}));
}

// The reader of a "createdBy": null is no creator, anything else must read as one.
TEST(Creator, OptionalReader) {
  // In rows that expect an error the creator is not looked at, so its value there has no meaning.
  struct Row {
    const char* text;
    const char* expect;
    std::optional<Creator> creator;
  };
  // Null and an empty object both succeed but differ: the first gives no creator, the second a
  // creator with nothing set. Text after a complete null is an error.
  for (const Row& row : std::vector<Row>{
           {"null", "ok", std::nullopt},
           {" {} ", "ok", Creator{}},
           {R"({"tabId": "t1", "paneId": null})", "ok", Creator{std::nullopt, "t1", std::nullopt, std::nullopt}},
           {R"([null, null, "p"])", "ok", Creator{std::nullopt, std::nullopt, "p", std::nullopt}},
           {"5", "invalid type: integer `5`, expected struct Creator", std::nullopt},
           {R"({"spaceId": 1})", "invalid type: integer `1`, expected a string", std::nullopt},
           {"null {}", "trailing characters", std::nullopt},
       }) {
    auto r = Creator::from_json_optional(row.text);
    EXPECT_EQ(error_of(r), row.expect) << row.text;
    // A failed read holds no value, so it must not be dereferenced.
    if (r) {
      EXPECT_EQ(*r, row.creator) << row.text;
    }
  }
}

}  // namespace
