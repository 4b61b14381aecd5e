/*
 * Checks how the update records are built from JSON, comparing the reader that works on raw text
 * with the one that works on a parsed value. Good inputs become records whose defaults and small
 * predicates are then asserted. Bad inputs sit in tables of text and expected message, where an
 * empty message means the input must be accepted. The two readers give the same result for the
 * table rows; they part on surplus array elements and on repeated keys, which are asserted
 * separately.
 */
#include "api/records/update.h"

#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

TEST(Releases, PresenceAndArrayForms) {
  // Version and url are the required fields; the other three may be left out and fall back to no
  // date, false and an empty excerpt.
  auto latest = read_both<LatestRelease>(R"({"version": "1.2", "url": "https://x"})");
  EXPECT_FALSE(latest.published_at);
  EXPECT_FALSE(latest.prerelease);
  EXPECT_EQ(latest.notes_excerpt, "");
  // The array form fills fields by position, so two elements set version and url and the rest take
  // their defaults. An empty url passes because presence is checked, not content.
  EXPECT_EQ(read_both<LatestRelease>(R"(["1.2", ""])"), (LatestRelease{"1.2", "", std::nullopt, false, ""}));
  // The date is kept as plain text and is not parsed as a time.
  EXPECT_EQ(read_both<LatestRelease>(R"({"version": "1.2", "url": "u", "publishedAt": "soon"})").published_at, "soon");
  EXPECT_FALSE(read_both<RunningRelease>(R"({"version": "1", "summary": null})").has_notes());
  EXPECT_EQ(read_both<RunningRelease>("{}"), read_both<RunningRelease>("[]"));
  EXPECT_FALSE(read_both<ChangelogSummary>("{}").is_shown());
  EXPECT_EQ(read_both<ReleaseChange>(R"({"version": "1"})").url, "");

  // A short array fails at its first missing required slot: one element leaves url unset, hence
  // length 1 of 5. Keys are case-sensitive, so "Version": 3 is an unknown key and is skipped
  // instead of raising a type error. A null date means no date, whereas a null boolean is refused.
  const ErrorCase latest_cases[] = {
      {R"({"version": "1.2"})", "missing field `url`"},
      {R"({"url": "https://x"})", "missing field `version`"},
      {R"(["1.2"])", "invalid length 1, expected struct LatestRelease with 5 elements"},
      {R"({"version": "1", "url": "u", "prerelease": null})", "invalid type: null, expected a boolean"},
      {R"({"version": "1", "url": "u", "publishedAt": null, "Version": 3, "x": {"a": [1]}})", ""},
      {R"(null)", "invalid type: null, expected struct LatestRelease"},
  };
  for (const auto& c : latest_cases) {
    EXPECT_EQ(text_error<LatestRelease>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<LatestRelease>(c.text), c.error) << c.text;
  }
  const ErrorCase change_cases[] = {
      {"{}", "missing field `version`"},
      {"[]", "invalid length 0, expected struct ReleaseChange with 6 elements"},
      {R"({"version": "1", "summary": {"sections": null}})", "invalid type: null, expected a sequence"},
      {R"({"version": "1", "summary": {"sections": ["a", 2]}})", "invalid type: integer `2`, expected a string"},
      {R"({"version": "1", "summary": null, "changelog": null})", ""},
  };
  for (const auto& c : change_cases) {
    EXPECT_EQ(text_error<ReleaseChange>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<ReleaseChange>(c.text), c.error) << c.text;
  }
  // Six slots and seven elements. The text reader fills six and then meets something other than
  // the closing bracket, while the value reader knows the whole length and can report it.
  const char* seven = R"(["1", "", null, false, null, null, 1])";
  EXPECT_EQ(text_error<ReleaseChange>(seven), "trailing characters");
  EXPECT_EQ(value_error<ReleaseChange>(seven), "invalid length 7, expected fewer elements in array");
}

TEST(UpdateStatus, EmptyFormsAndNestedRecords) {
  auto empty = read_both<UpdateStatus>("{}");
  EXPECT_EQ(empty, read_both<UpdateStatus>("[]"));
  EXPECT_FALSE(empty.enabled || empty.latest || empty.checked_at || empty.self_update);
  EXPECT_TRUE(empty.changes.empty());
  EXPECT_TRUE(empty.is_source_checkout());

  auto two = read_both<UpdateStatus>(R"([true, "0.9"])");
  EXPECT_TRUE(two.enabled);
  EXPECT_EQ(two.current, "0.9");
  EXPECT_FALSE(two.is_source_checkout());

  EXPECT_EQ(*read_both<UpdateStatus>(R"({"checkedAt": 12})").checked_at, 12.0);
  EXPECT_EQ(*read_both<UpdateStatus>(R"({"checkedAt": -2.5})").checked_at, -2.5);
  // A given install mode settles the answer: "checkout" gives true though enabled is set, and
  // "deb" gives false though enabled has defaulted to false.
  EXPECT_TRUE(read_both<UpdateStatus>(R"({"installMode": "checkout", "enabled": true})").is_source_checkout());
  EXPECT_FALSE(read_both<UpdateStatus>(R"({"installMode": "deb"})").is_source_checkout());
  EXPECT_FALSE(read_both<UpdateStatus>(R"({"Enabled": true})").enabled);

  auto progress = read_both<UpdateStatus>(R"({"selfUpdate": {"progress": {"received": 5, "total": 10}}})");
  // Both nested optionals must be proved present before the reference below is bound, since
  // dereferencing an empty one is undefined.
  ASSERT_TRUE(progress.self_update && progress.self_update->progress);
  const auto& p = *progress.self_update->progress;
  EXPECT_EQ(p.received, 5.0);
  EXPECT_EQ(p.total, 10.0);
  EXPECT_TRUE(p.has_total());
  EXPECT_EQ(p.phase, "");
  EXPECT_FALSE(p.command || p.message || p.prompt);

  auto skipped = read_both<UpdateStatus>(R"({"selfUpdate": {"available": true, "method": null, "x": {"y": [1]}}})");
  EXPECT_TRUE(skipped.self_update->available);
  EXPECT_FALSE(skipped.self_update->method);

  const ErrorCase cases[] = {
      {R"({"enabled": null})", "invalid type: null, expected a boolean"},
      {R"({"latest": null, "selfUpdate": null, "running": null})", ""},
      {R"({"changes": null})", "invalid type: null, expected a sequence"},
      {R"({"checkedAt": "now"})", "invalid type: string \"now\", expected f64"},
      {R"({"selfUpdate": {"progress": {"total": "10"}}})", "invalid type: string \"10\", expected f64"},
      {R"(5)", "invalid type: integer `5`, expected struct UpdateStatus"},
      {R"({"selfUpdate": 1})", "invalid type: integer `1`, expected struct SelfUpdate"},
      {R"({"selfUpdate": {"progress": 3}})", "invalid type: integer `3`, expected struct SelfUpdateProgress"},
      {R"({"running": {"summary": []}, "latest": ["1", "u"]})", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<UpdateStatus>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<UpdateStatus>(c.text), c.error) << c.text;
  }
  const char* twice = R"({"enabled": true, "enabled": false})";
  EXPECT_EQ(text_error<UpdateStatus>(twice), "duplicate field `enabled`");
  // The parsed value holds just the later of two equal keys, so from_value sees false and has no
  // duplicate left to report.
  EXPECT_FALSE(UpdateStatus::from_value(*json::parse(twice))->enabled);
  EXPECT_EQ(text_error<UpdateStatus>(R"({"selfUpdate": {"progress": {"phase": "a", "phase": "b"}}})"),
            "duplicate field `phase`");
  const char* twelve = R"([false, "", "", false, null, false, null, [], null, null, null, 1])";
  EXPECT_EQ(text_error<UpdateStatus>(twelve), "trailing characters");
  EXPECT_EQ(value_error<UpdateStatus>(twelve), "invalid length 12, expected fewer elements in array");
  EXPECT_EQ(text_error<UpdateStatus>("{} \n "), "");
  EXPECT_EQ(text_error<UpdateStatus>("{} x"), "trailing characters");
}

TEST(UpdateStatus, NullablePlacesReadNullAsNone) {
  // Result and optional are nested here: ok() says the reading worked, has_value() says there was
  // a record. Null is a success without a record, while a malformed record still fails with the
  // usual message.
  auto none = LatestRelease::from_json_optional(" \n null");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(error_of(LatestRelease::from_json_optional(R"({"version": "1"})")), "missing field `url`");
  EXPECT_EQ(error_of(RunningRelease::from_json_optional("3")), "invalid type: integer `3`, expected struct RunningRelease");
  auto summary = ChangelogSummary::from_json_optional(R"({"headline": "Faster"})");
  ASSERT_TRUE(summary.ok() && summary->has_value());
  EXPECT_TRUE((*summary)->is_shown());
  EXPECT_FALSE(SelfUpdate::from_json_optional("null")->has_value());
  auto progress = SelfUpdateProgress::from_json_optional(R"({"phase": "waiting", "command": "sudo x"})");
  ASSERT_TRUE(progress.ok() && progress->has_value());
  EXPECT_EQ(*(*progress)->command, "sudo x");
}

TEST(UpdateStatus, PromptClosedMessage) {
  SelfUpdateProgress p;
  // The predicate goes by the wording of the message, so that wording is part of what must stay
  // stable.
  p.message = "the password prompt was closed by the user";
  EXPECT_TRUE(p.prompt_was_closed());
  p.message = "checksum mismatch";
  EXPECT_FALSE(p.prompt_was_closed());
}

}  // namespace
