#pragma once
// Releases of the product as the hub's update status describes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct ChangelogSummary {
  std::optional<std::string> headline;
  std::vector<std::string> sections;

  // A summary is worth showing when it has a headline or at least one item.
  bool is_shown() const { return headline.has_value() || !sections.empty(); }

  static corvex::Result<ChangelogSummary> from_json(std::string_view text);
  static corvex::Result<ChangelogSummary> from_value(const json::Value& value);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<ChangelogSummary>> from_json_optional(std::string_view text);
  bool operator==(const ChangelogSummary&) const = default;
};
JSON_TYPE(ChangelogSummary);

struct LatestRelease {
  std::string version;
  std::string url;
  std::optional<std::string> published_at;
  bool prerelease = false;
  std::string notes_excerpt;

  static corvex::Result<LatestRelease> from_json(std::string_view text);
  static corvex::Result<LatestRelease> from_value(const json::Value& value);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<LatestRelease>> from_json_optional(std::string_view text);
  bool operator==(const LatestRelease&) const = default;
};
JSON_TYPE(LatestRelease);

struct RunningRelease {
  std::string version;
  std::optional<std::string> published_at;
  std::optional<std::string> changelog;
  std::optional<ChangelogSummary> summary;

  // The settings page shows the running release's notes only when there are some.
  bool has_notes() const { return changelog.has_value() || summary.has_value(); }

  static corvex::Result<RunningRelease> from_json(std::string_view text);
  static corvex::Result<RunningRelease> from_value(const json::Value& value);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<RunningRelease>> from_json_optional(std::string_view text);
  bool operator==(const RunningRelease&) const = default;
};
JSON_TYPE(RunningRelease);

struct ReleaseChange {
  std::string version;
  std::string url;
  std::optional<std::string> published_at;
  bool prerelease = false;
  std::optional<std::string> changelog;
  std::optional<ChangelogSummary> summary;

  static corvex::Result<ReleaseChange> from_json(std::string_view text);
  static corvex::Result<ReleaseChange> from_value(const json::Value& value);
  bool operator==(const ReleaseChange&) const = default;
};
JSON_TYPE(ReleaseChange);

}  // namespace api
