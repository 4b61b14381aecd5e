/*
 * Reads three small progress records from JSON text: a step, the end of a conversation and an
 * opened pull request. Each has a table of inputs with `ok` or the exact error, run through the
 * from_json of its type by a lambda. Where a default or an empty optional matters, the resulting
 * record is compared as well, since `ok` alone wouldn't show it.
 */
#include "api/records/progress.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(ConversationStep, Cases) {
  // Only `done` is required. The empty array reports length 1, not 0, because the text at index 0
  // may be absent and `done` at index 1 is the first element that may not. Fields with a default
  // still refuse null.
  records_test::expect_cases(
      {
          {R"({"done": true})", "ok"},
          {R"({"text": "x"})", "missing field `done`"},
          {R"({"text": "x", "done": false, "current": true})", "ok"},
          {R"({"done": "yes"})", "invalid type: string \"yes\", expected a boolean"},
          {R"({"done": true, "done": false})", "duplicate field `done`"},
          {R"({"done": true, "current": null})", "invalid type: null, expected a boolean"},
          {R"({"text": null, "done": true})", "invalid type: null, expected a string"},
          {R"(["x", true])", "ok"},
          {R"(["x"])", "invalid length 1, expected struct ConversationStep with 3 elements"},
          {R"([])", "invalid length 1, expected struct ConversationStep with 3 elements"},
          {R"([true])", "invalid type: boolean `true`, expected a string"},
          {R"("step")", "invalid type: string \"step\", expected struct ConversationStep"},
      },
      [](std::string_view t) { return ConversationStep::from_json(t); });
  EXPECT_EQ(*ConversationStep::from_json(R"({"done": true})"), (ConversationStep{"", true, false}));
  // The step has `current` set while `done` is false, so a swap of the two booleans would be
  // noticed.
  EXPECT_EQ(*ConversationStep::from_json(R"({"done": false, "current": true})"), (ConversationStep{"", false, true}));
}

TEST(ConversationEnded, Cases) {
  // Both ends of the i64 range are tried: -9223372036854775808 is the smallest value and reads,
  // while 9223372036854775808 is one above the largest and fails. An exit code may be missing,
  // null or negative, but not a float.
  records_test::expect_cases(
      {
          {R"({"at": 0})", "ok"},
          {R"({"at": 5, "exitCode": null})", "ok"},
          {R"({"exitCode": 1})", "missing field `at`"},
          {R"({"at": 1, "exitCode": -1})", "ok"},
          {R"({"at": 1, "exitCode": 1.0})", "invalid type: floating point `1.0`, expected i64"},
          {R"({"at": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
          {R"({"at": -9223372036854775808})", "ok"},
          {R"([4])", "ok"},
          {R"([])", "invalid length 0, expected struct ConversationEnded with 2 elements"},
      },
      [](std::string_view t) { return ConversationEnded::from_json(t); });
  EXPECT_EQ(*ConversationEnded::from_json(R"({"at": 5, "exitCode": null})"), (ConversationEnded{5, std::nullopt}));
  // -1 is kept as a real exit code and isn't taken to mean that there was none.
  EXPECT_EQ(ConversationEnded::from_json(R"({"at": 1, "exitCode": -1})")->exit_code, -1);
}

TEST(OpenedPullRequest, Cases) {
  // Both fields are required. For an empty object `url` is named, being first in field order. The
  // number is a u32, so 4294967295 is the last that reads, and digits in quotes aren't converted.
  records_test::expect_cases(
      {
          {R"({"url": "u", "number": 7})", "ok"},
          {R"({"number": 7})", "missing field `url`"},
          {R"({"url": "u"})", "missing field `number`"},
          {R"({})", "missing field `url`"},
          {R"({"url": "u", "number": 4294967295})", "ok"},
          {R"({"url": "u", "number": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
          {R"({"url": "u", "number": -1})", "invalid value: integer `-1`, expected u32"},
          {R"({"url": "u", "number": "7"})", "invalid type: string \"7\", expected u32"},
          {R"({"url": 3, "number": 7})", "invalid type: integer `3`, expected a string"},
          {R"(["u", 7])", "ok"},
          {R"(["u"])", "invalid length 1, expected struct OpenedPullRequest with 2 elements"},
      },
      [](std::string_view t) { return OpenedPullRequest::from_json(t); });
}

}  // namespace
