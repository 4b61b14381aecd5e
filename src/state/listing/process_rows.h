#pragma once
// The processes kind of the listing page: one row per process, container or build that runs in
// the page's spaces, with the filter, the sort values, the groups and the cell texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "api/records/running.h"
#include "state/listing/filters.h"
#include "state/listing/sort.h"

namespace process_rows {

using listing::ProcessKindFilter;
using ProcessKind = ProcessKindFilter;  // Servers, Builds, Containers, Other

enum class RunStatus : std::uint8_t { Running = 0, Transitional = 1, Unhealthy = 2, Queued = 3, Inactive = 4 };

struct ProcessId {
  std::uint32_t pid = 0;
  bool operator==(const ProcessId&) const = default;
};
struct BuildId {
  std::uint32_t pid = 0;
  std::uint32_t processes = 0;
  bool queued = false;
  std::string id = {};  // the build's own id: waiting builds all have pid 0
  bool operator==(const BuildId&) const = default;
};
struct ContainerId {
  std::string id;
  bool operator==(const ContainerId&) const = default;
};
using RunIdentity = std::variant<ProcessId, BuildId, ContainerId>;

struct RunTopSpace {
  std::string id;
  std::string label;
  std::optional<std::string> branch = std::nullopt;
};
// A root space with the spaces under it (itself first), in display order.
struct RunTop {
  std::string id;
  std::string label;
  std::vector<RunTopSpace> spaces;
};

struct ProcessRow {
  std::string key;  // "p{pid}", "c{id}", "b{id}"
  std::string name;
  std::string command;
  std::string space_id;
  std::string top_id;
  std::string top_label;
  std::optional<std::string> branch = std::nullopt;
  std::string state;
  RunStatus status = RunStatus::Running;
  ProcessKind kind = ProcessKind::Other;
  bool active = false;
  bool can_stop = false;
  std::optional<std::int64_t> time = std::nullopt;
  std::optional<double> cpu = std::nullopt;
  std::optional<std::uint64_t> memory = std::nullopt;
  std::vector<std::uint16_t> ports;
  std::optional<std::string> agent_id = std::nullopt;
  std::optional<std::string> folder = std::nullopt;
  RunIdentity identity = ProcessId{};
  bool operator==(const ProcessRow&) const = default;
};

struct ProcessGroup {
  std::string key;  // "kind.{word}" or "space.{top id}"
  std::string label;
  std::vector<const ProcessRow*> rows;
  std::optional<ProcessKind> kind = std::nullopt;
};

std::vector<ProcessRow> rows(const api::RunningListing& listing, bool show_own, const std::vector<RunTop>& tops);
std::string short_command(std::string_view command);
// The rows that pass, in order; a top that no row has is not applied.
std::vector<const ProcessRow*> filter(const std::vector<ProcessRow>& rows, const listing::ProcessFilter& filter);
bool filter_active(const listing::ProcessFilter& filter);
listing::SortValue sort_key(const ProcessRow& row, std::size_t column, std::int64_t now_ms,
                            const std::optional<std::string>& started_by);
std::vector<ProcessGroup> group(const std::vector<const ProcessRow*>& sorted, bool by_kind);

std::string_view kind_word(ProcessKind kind);
std::string_view group_label(ProcessKind kind);     // "Servers"
std::string_view singular_label(ProcessKind kind);  // "Server", "Build", "Container", "Process"
std::string_view kind_icon(std::string_view word);
std::string uptime_text(std::optional<std::int64_t> start_ms, std::int64_t now_ms);
std::string cpu_text(std::optional<double> cpu);
std::string memory_text(std::optional<std::uint64_t> bytes);
std::string ordinal(std::uint32_t n);
// White space collapsed, then cut to `max` characters with "…".
std::string shorten(std::string_view text, std::size_t max);

}  // namespace process_rows
