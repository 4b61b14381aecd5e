#pragma once
// The heavy-build queue as the footer and its dialog show it: the order of its commands, a
// command's readable one-line form, and the elapsed-time text. Pure functions, no drawing.
//
//   if (auto split = heavy_queue::sorted_entries(sidebar.heavy)) ... split->running, split->waiting
//   heavy_queue::display_command("bash -lc 'cd /repo && make'")   // "make"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/heavy.h"

namespace heavy_queue {

struct Split {
  std::vector<api::HeavyCommand> running;  // state exactly "running"
  std::vector<api::HeavyCommand> waiting;  // every other state
};

// By `queuedAt`, then by id (bytes); none without a queue or commands.
std::optional<Split> sorted_entries(const std::optional<api::HeavyQueue>& queue);

// Trimmed, with runs of spaces inside collapsed to one.
std::string collapse_spaces(std::string_view text);
// The inner command of `sh|bash|dash|zsh -c|-lc '...'` (or "..."), with '\'' as one quote.
std::optional<std::string> unwrap_shell_command(std::string_view text);
// One line: white space collapsed, a shell wrapper unwrapped, a leading `cd … &&` dropped, the
// operators between parts spaced.
std::string display_command(std::string_view text);

// "59s", "1m 05s", "2h 07m"; a negative duration reads "0s".
std::string elapsed(std::int64_t ms);
// From `startedAt` while running and known, else from `queuedAt`.
std::string running_time(const api::HeavyCommand& command, std::int64_t now_ms);

// Where a command runs, shortened against its space's folder and the home folder; none in the
// space's own folder.
std::optional<std::string> place(std::string_view cwd, const std::optional<std::string>& space_path, const std::optional<std::string>& home);
// The last component of a folder ("web" for "/home/demo/src/web/").
std::string last_component(std::string_view cwd);

// The footer's tooltip line of a running command: "{command} · {where} · {elapsed}", the command
// cut to 59 characters and "…" beyond 60; `where` is "{label} in {folder}" or "in {folder}".
std::string summary_line(const api::HeavyCommand& command, const std::optional<std::string>& label,
                         const std::optional<std::string>& space_name, std::int64_t now_ms);

}  // namespace heavy_queue
