#pragma once
// What the runners settings page reads and checks, without drawing: the one-line description of a
// runner host, the note under the manager switch, the checks of the add-host and add-runner
// forms, the add-runner request body, and the words of a runner row (state, chips, job line,
// which buttons it offers) and of its confirmations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/runners.h"
#include "json/value.h"

namespace runners_settings {

// A limit field as read: empty (no limit), a whole number from 1 to the field's maximum, or
// anything else.
struct LimitInput {
  enum class Kind : std::uint8_t { Empty, Valid, Invalid };
  Kind kind = Kind::Empty;
  std::uint32_t value = 0;  // for Valid

  static LimitInput empty() { return {}; }
  static LimitInput valid(std::uint32_t v) { return {Kind::Valid, v}; }
  static LimitInput invalid() { return {Kind::Invalid, 0}; }
  bool is_invalid() const { return kind == Kind::Invalid; }
  bool operator==(const LimitInput&) const = default;
};

inline constexpr std::uint32_t kCpuLimitMax = 6400;    // percent of one CPU
inline constexpr std::uint32_t kMemoryLimitMax = 100;  // percent of the host's memory

// The text of an input with white space trimmed at both ends.
std::string input_text(std::string_view text);

// "owner/name": one "/", neither side empty, each side ASCII letters, digits, "-", "." and "_".
bool is_repository(std::string_view text);
// A whole number from 1 to `max`, with at most one leading "+" (leading zeros allowed).
LimitInput parse_limit(std::string_view text, std::uint32_t max);
// An SSH alias or user@host[:port], an address in brackets included: ASCII letters, digits and
// "-.:@[]_", not empty, and not starting with "-" (ssh would read it as an option).
bool is_ssh_destination(std::string_view text);

// "This computer" or "ssh {dest}", " as {user}", then the host's arch, versions and Docker.
std::string host_line(const api::RunnerHostSummary& host);
// The description of the "This host manages runners" row.
std::string manager_note(const std::optional<api::RunnersOverview>& overview);

// "{hostId}/{name}": the runner's key in the page's busy set and its element ids.
std::string runner_key(const api::RunnerSummary& runner);
// "take over" for "take-over"; every other action is its own verb.
std::string action_verb(std::string_view action);
// Registered by another runner manager than this page's.
bool is_foreign(const api::RunnerSummary& runner, const std::string& manager_id);
// Busy, idle and connecting runners offer Stop and Restart; the others Start.
bool is_running(api::RunnerState state);
// The host cannot be reached now: removing a runner there removes its registration only.
bool is_unreachable(const api::RunnerHostSummary& host);
// The host card's error line; none without an error.
std::optional<std::string> host_error_line(const api::RunnerHostSummary& host);
// "self-hosted", "Linux", the arch word, then the runner's own labels as they are.
std::vector<std::string> runner_chips(const api::RunnerSummary& runner);
// "Running {workflow} / {name or job key}".
std::string current_job_line(const api::RunnerJob& job);
// An address the job line may open in a browser: only http and https.
bool is_web_address(std::string_view url);

struct Confirmation {
  std::string title, message, confirm_label;
};
Confirmation remove_confirmation(const api::RunnerSummary& runner, const api::RunnerHostSummary& host);
Confirmation forget_confirmation(const api::RunnerHostRef& host);

// The texts of an add-runner form as typed.
struct RunnerFields {
  std::string repo, name, labels, cpu, memory;
  bool ephemeral = false;
};
// Whether the form may be sent: a repository and no invalid limit.
bool can_submit(const RunnerFields& fields);
// The POST "/api/runners" body, keys in the hub's order; none when the fields cannot be sent.
std::optional<json::Value> add_runner_body(const std::string& host_id, const RunnerFields& fields);
// "Added. " and the warnings joined by one space.
std::string added_message(const std::vector<std::string>& warnings);

}  // namespace runners_settings
