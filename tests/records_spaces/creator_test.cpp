/*
 * Checks that a Creator reads alike from JSON text and from a parsed value, as an object or as an
 * array by position, with absent and null fields both left empty.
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
  // Four fields take at most four elements, so a fifth must fail on both roads; only the failure
  // is pinned, not its wording.
  EXPECT_NE(error_of(Creator::from_json(R"(["c", "t", "p", "s", "x"])")), "ok");
  EXPECT_NE(error_of(Creator::from_value(json::Value::array({"c", "t", "p", "s", "x"}))), "ok");
  EXPECT_EQ(error_of(Creator::from_json(R"({"tabId": "a", "tabId": "b"})")), "duplicate field `tabId`");
}

TEST(Creator, Fields) {
  auto empty = Creator::from_json("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Creator{});
  auto c = Creator::from_json(R"({"conversationId": "c1", "tabId": null, "unknown": [1, 2]})");
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (Creator{"c1", std::nullopt, std::nullopt, std::nullopt}));
  // A short array fills from the front: null empties the first field, "t" sets the second, and the
  // missing last two stay nullopt.
  auto arr = Creator::from_json(R"([null, "t"])");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, (Creator{std::nullopt, "t", std::nullopt, std::nullopt}));
}

}  // namespace
