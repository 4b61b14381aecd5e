/*
 * Turns runner records into the texts of the settings page and checks what is typed into its
 * forms. The functions keep no state and work on the values passed in. Form input follows one
 * path: can_submit applies is_repository and parse_limit to the raw fields, and add_runner_body
 * calls it first, then builds the request by parsing the same fields again. The repository is
 * trimmed both when checked and when sent, so the two agree.
 */
#include "state/settings/runners.h"

#include <algorithm>

#include "base/unicode_text.h"

namespace runners_settings {

namespace {

// Explicit ranges keep the test to ASCII whatever the locale, and a byte of a multi-byte
// character, negative where char is signed, simply fails it.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_repository_part(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_'; });
}

const char* const kDot = " \u00b7 ";

}  // namespace

std::string input_text(std::string_view text) { return std::string(unicode_text::trim(text)); }

bool is_repository(std::string_view text) {
  std::string_view t = unicode_text::trim(text);
  // Splitting at the first slash is enough: in "a/b/c" the second part is "b/c", and
  // is_repository_part refuses its slash.
  std::size_t slash = t.find('/');
  if (slash == std::string_view::npos) return false;
  return is_repository_part(t.substr(0, slash)) && is_repository_part(t.substr(slash + 1));
}

LimitInput parse_limit(std::string_view text, std::uint32_t max) {
  std::string_view t = unicode_text::trim(text);
  if (t.empty()) return LimitInput::empty();
  // Only one sign is taken, so "+" alone and "++5" are invalid. With max 100, " +050 " is trimmed
  // to "+050", loses the sign and is read as 0, 5, 50: valid.
  if (t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return LimitInput::invalid();
  std::uint64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return LimitInput::invalid();
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps value within 32 bits, so the next multiplication by ten
    // cannot overflow 64 bits however long the text is, and the cast at the end loses nothing.
    if (value > 0xFFFFFFFFull) return LimitInput::invalid();
  }
  if (value == 0 || value > max) return LimitInput::invalid();
  return LimitInput::valid(static_cast<std::uint32_t>(value));
}

bool is_ssh_destination(std::string_view text) {
  std::string_view t = unicode_text::trim(text);
  if (t.empty() || t.front() == '-') return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return is_ascii_alnum(c) || c == '-' || c == '.' || c == ':' || c == '@' || c == '[' || c == ']' || c == '_';
  });
}

std::string host_line(const api::RunnerHostSummary& summary) {
  const api::RunnerHostRef& host = summary.host;
  std::string line = host.is_local() ? std::string("This computer") : "ssh " + host.ssh.value_or("");
  if (host.run_as) line += " as " + *host.run_as;
  // Without a status the line ends after the host and user.
  if (!summary.status) return line;
  const api::RunnerHostStatus& s = *summary.status;
  // One operand must be a std::string: kDot is a plain char pointer, and two pointers cannot be
  // added.
  line += kDot + std::string("linux-") + s.arch;
  line += kDot + std::string("corvex-runner ") + s.version;
  line += kDot + std::string("actions/runner ") + s.runner_version.value_or("not downloaded");
  line += kDot + std::string("Docker ") + (s.docker.rootless ? "rootless" : "none");
  return line;
}

std::string manager_note(const std::optional<api::RunnersOverview>& overview) {
  if (!overview || !overview->manager)
    return "Turn it on on the one host whose gh login fetches tokens: it keeps the hosts, and registers ephemeral runners "
           "again after each job.";
  const api::RunnersGh& gh = overview->gh;
  std::string note = "Manager id " + overview->manager_id + kDot;
  if (gh.ok) note += "gh: logged in as " + gh.user.value_or("");
  else note += "gh: " + gh.reason.value_or("");
  return note;
}

std::string runner_key(const api::RunnerSummary& runner) { return runner.host_id + "/" + runner.name; }

std::string action_verb(std::string_view action) { return action == "take-over" ? "take over" : std::string(action); }

// A runner with no managed_by does not count as foreign.
bool is_foreign(const api::RunnerSummary& runner, const std::string& manager_id) {
  return runner.managed_by && *runner.managed_by != manager_id;
}

bool is_running(api::RunnerState state) {
  return state == api::RunnerState::Busy || state == api::RunnerState::Idle || state == api::RunnerState::Connecting;
}

bool is_unreachable(const api::RunnerHostSummary& host) { return host.stale || host.error.has_value(); }

std::optional<std::string> host_error_line(const api::RunnerHostSummary& host) {
  if (!host.error) return std::nullopt;
  std::string line = *host.error;
  // The suffix needs both a stale host and at least one runner in the list; without runners there
  // is nothing it could refer to.
  if (host.stale && !host.runners.empty()) line += " (runners as last seen)";
  return line;
}

std::vector<std::string> runner_chips(const api::RunnerSummary& runner) {
  std::vector<std::string> chips{"self-hosted", "Linux", std::string(runner.arch_label())};
  chips.insert(chips.end(), runner.labels.begin(), runner.labels.end());
  return chips;
}

std::string current_job_line(const api::RunnerJob& job) {
  return "Running " + job.workflow + " / " + job.name.value_or(job.job);
}

bool is_web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

Confirmation remove_confirmation(const api::RunnerSummary& runner, const api::RunnerHostSummary& host) {
  Confirmation c;
  c.title = "Remove " + runner.name + "?";
  c.confirm_label = "Remove runner";
  // The wording follows is_unreachable, so a stale host gets the GitHub-only text even when it has
  // no error.
  if (is_unreachable(host))
    c.message = host.host.name + " cannot be reached: the runner is removed on GitHub only, and its files stay on the host until "
                                 "corvex-runner remove " +
                runner.name + " --local-only runs there.";
  else
    c.message = "It is unregistered from " + runner.repo + " and its unit, work dir and files are deleted on " + host.host.name +
                ". A job it runs is cancelled.";
  return c;
}

Confirmation forget_confirmation(const api::RunnerHostRef& host) {
  return {"Forget " + host.name + "?",
          "Its runners keep running there and stay registered on GitHub; this host stops managing them (ephemeral ones are "
          "not registered again).",
          "Forget host"};
}

// An empty limit passes, since only Invalid blocks the form; the name and labels are not checked.
bool can_submit(const RunnerFields& f) {
  return is_repository(f.repo) && !parse_limit(f.cpu, kCpuLimitMax).is_invalid() && !parse_limit(f.memory, kMemoryLimitMax).is_invalid();
}

std::optional<json::Value> add_runner_body(const std::string& host_id, const RunnerFields& f) {
  if (!can_submit(f)) return std::nullopt;
  // can_submit has already ruled out Invalid, so null here means an empty field, that is, no
  // limit.
  auto limit = [](const LimitInput& l) { return l.kind == LimitInput::Kind::Valid ? json::Value(l.value) : json::Value(nullptr); };
  std::string name = input_text(f.name);
  // An empty name is sent as null, and the labels go out as typed, untrimmed.
  return json::Value::object({
      {"hostId", host_id},
      {"repo", input_text(f.repo)},
      {"name", name.empty() ? json::Value(nullptr) : json::Value(name)},
      {"labels", f.labels},
      {"ephemeral", f.ephemeral},
      {"limits", json::Value::object({{"cpuQuotaPercent", limit(parse_limit(f.cpu, kCpuLimitMax))},
                                      {"memoryMaxPercent", limit(parse_limit(f.memory, kMemoryLimitMax))}})},
  });
}

// The warnings "a" and "b" give "Added. a b".
std::string added_message(const std::vector<std::string>& warnings) {
  std::string out = "Added. ";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    if (i) out += " ";
    out += warnings[i];
  }
  return out;
}

}  // namespace runners_settings
