#pragma once
// The hub's self-update status.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/release.h"
#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct SelfUpdateProgress {
  std::string version;
  // "downloading", "verifying", "installing", "restarting", "waiting" or "failed".
  std::string phase;
  double received = 0.0;
  double total = 0.0;
  bool prompt = false;
  std::optional<std::string> command;
  std::optional<std::string> message;

  // The hub gives no size when `total` is not above zero.
  bool has_total() const { return total > 0.0; }
  // The user dismissed the host's password prompt: offer to ask again rather than a plain retry.
  bool prompt_was_closed() const;

  static corvex::Result<SelfUpdateProgress> from_json(std::string_view text);
  static corvex::Result<SelfUpdateProgress> from_value(const json::Value& value);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<SelfUpdateProgress>> from_json_optional(std::string_view text);
  bool operator==(const SelfUpdateProgress&) const = default;
};
JSON_TYPE(SelfUpdateProgress);

struct SelfUpdate {
  bool available = false;
  std::optional<std::string> method;
  std::optional<std::string> reason;
  std::optional<SelfUpdateProgress> progress;

  static corvex::Result<SelfUpdate> from_json(std::string_view text);
  static corvex::Result<SelfUpdate> from_value(const json::Value& value);
  // Null (white space may come first) gives none; any other value is read as the record.
  static corvex::Result<std::optional<SelfUpdate>> from_json_optional(std::string_view text);
  bool operator==(const SelfUpdate&) const = default;
};
JSON_TYPE(SelfUpdate);

struct UpdateStatus {
  bool enabled = false;
  std::string current;
  std::string installed;
  bool restart_required = false;
  std::optional<LatestRelease> latest;
  bool update_available = false;
  std::optional<double> checked_at;
  std::vector<ReleaseChange> changes;
  std::optional<std::string> install_mode;
  std::optional<RunningRelease> running;
  std::optional<SelfUpdate> self_update;

  // A source checkout is updated with git; anything else is an installed package. Without a
  // word from the hub, `enabled` decides.
  bool is_source_checkout() const;

  static corvex::Result<UpdateStatus> from_json(std::string_view text);
  static corvex::Result<UpdateStatus> from_value(const json::Value& value);
  bool operator==(const UpdateStatus&) const = default;
};
JSON_TYPE(UpdateStatus);

}  // namespace api
