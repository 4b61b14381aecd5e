/*
 * Checks reading of the workspace, space and group listings and of Located, mostly through tables
 * that pair a JSON text with "ok" or the failure it must give. Each table ends with a function
 * that reads the text as the record under test. Objects and arrays are both accepted, and the
 * array cases settle which trailing elements may be left out. Values are compared separately after
 * the tables.
 */
#include "api/records/listing.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// A complete space without children, shared by the SpaceListing cases. Being a std::string, it can
// be joined with the raw literals around it.
const std::string kSpace = R"({"id": "s1", "kind": "folder", "name": "N", "path": "/p",
    "agents": {"working": 0, "idle": 0, "blocked": 0}, "tabCount": 0, "customIcon": false, "children": []})";

TEST(WorkspaceSummary, Cases) {
  // 4294967296 is 2^32, one more than a u32 holds. 1e2 is whole but written as a floating point,
  // so it is refused and reported as 100.0. In the array form the fourth element, the icon, must
  // be there even if null, while the fifth, the appearance, may be left out: `["w", "W", 3, null]`
  // reads and `["w", "W", 3]` does not.
  records_test::expect_cases(
      {
          {R"({"id": "w", "name": "W", "spaceCount": 3})", "ok"},
          {R"({"id": "w", "name": "W"})", "missing field `spaceCount`"},
          {R"({"id": "w", "name": "W", "spaceCount": -1})", "invalid value: integer `-1`, expected u32"},
          {R"({"id": "w", "name": "W", "spaceCount": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"id": "w", "name": "W", "spaceCount": 1e2})", "invalid type: floating point `100.0`, expected u32"},
          {R"({"id": "w", "name": "W", "spaceCount": 1, "appearance": null, "icon": null})", "ok"},
          {R"(["w", "W", 3, null])", "ok"},
          {R"(["w", "W", 3])", "invalid length 3, expected struct WorkspaceSummary with 5 elements"},
          {R"(["w", "W", 3, "i", {"source": "x", "draw": {"type": "default"}}])", "ok"},
          {R"(["w", "W", 3, "i", {"source": "x"}])", "missing field `draw`"},
      },
      [](std::string_view t) { return WorkspaceSummary::from_json(t); });
  auto w = WorkspaceSummary::from_json(R"(["w", "W", 3, null])");
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, (WorkspaceSummary{"w", "W", 3, std::nullopt, std::nullopt}));
}

TEST(WorkspaceSummary, List) {
  auto list = WorkspaceSummary::list_from_json(R"([{"id": "a", "name": "A", "spaceCount": 0},
      {"id": "b", "name": "B", "spaceCount": 2, "icon": "x"}])");
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].icon, "x");
  // A single summary is not taken as a list of one.
  EXPECT_EQ(error_of(WorkspaceSummary::list_from_json(R"({"id": "a"})")),
            "invalid type: map, expected a sequence");
}

TEST(SpaceListing, Cases) {
  // `order` may be missing in both forms, so `[[], []]` reads, but null is not accepted for it. A
  // faulty space fails the whole listing with its own message, even after a valid one.
  records_test::expect_cases(
      {
          {R"({"groups": [], "ungrouped": []})", "ok"},
          {R"({"groups": []})", "missing field `ungrouped`"},
          {R"({"groups": [], "ungrouped": [], "order": null})", "invalid type: null, expected a sequence"},
          {R"({"groups": null, "ungrouped": []})", "invalid type: null, expected a sequence"},
          {R"([[], []])", "ok"},
          {R"([[]])", "invalid length 1, expected struct SpaceListing with 3 elements"},
          {R"({"groups": [{"id": "g", "name": "G", "spaces": [)" + kSpace + R"(]}], "ungrouped": [)" + kSpace +
               R"(], "order": ["g", "s1"]})",
           "ok"},
          {R"({"groups": [], "ungrouped": [)" + kSpace + R"(, {"id": "bad"}]})", "missing field `kind`"},
      },
      [](std::string_view t) { return SpaceListing::from_json(t); });
  auto empty = SpaceListing::from_json(R"({"groups": [], "ungrouped": [], "order": []})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, SpaceListing{});
}

TEST(GroupListing, Cases) {
  // The first array holds two elements but is reported as length 3: the absent third place does
  // not fail by itself, and the count is taken at the fourth, `spaces`. When `spaces` is given,
  // the third place must be filled, if only with null.
  records_test::expect_cases(
      {
          {R"({"id": "g", "name": "G", "spaces": []})", "ok"},
          {R"({"id": "g", "name": "G"})", "missing field `spaces`"},
          {R"({"id": "g", "name": "G", "spaces": null})", "invalid type: null, expected a sequence"},
          {R"(["g", "G"])", "invalid length 3, expected struct GroupListing with 4 elements"},
          {R"(["g", "G", null, []])", "ok"},
      },
      [](std::string_view t) { return GroupListing::from_json(t); });
}

TEST(Located, Cases) {
  // Only `workspaceId` is read. The `kind` and `id` beside it are skipped as unknown keys, so one
  // element is enough for the array form.
  records_test::expect_cases(
      {
          {R"({"workspaceId": "w", "kind": "space", "id": "s"})", "ok"},
          {R"({})", "missing field `workspaceId`"},
          {R"(["w"])", "ok"},
          {R"([])", "invalid length 0, expected struct Located with 1 element"},
      },
      [](std::string_view t) { return Located::from_json(t); });
  EXPECT_EQ(Located::from_json(R"({"id": "x", "workspaceId": "w"})")->workspace_id, "w");
}

}  // namespace
