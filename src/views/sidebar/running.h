#pragma once
// The sidebar's running section ("Processes"): what runs in the folders of the shown spaces,
// grouped by space or by kind, its rows with their menus, and the stops the rows offer.
//
//   content.child(sidebar::running::render_section(sidebar, window, cx));
//   sidebar::running::confirm_and_stop(sidebar, target, window, cx);   // asks first where needed
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/records/running.h"
#include "state/sidebar/running_tree.h"
#include "views/menu/menu.h"
#include "views/sidebar/running_target.h"
#include "views/sidebar/state.h"

namespace sidebar::running {

// The question a stop asks first; none for a container's start or restart.
std::optional<Confirmation> stop_confirmation(const StopTarget& target);
// Asks where needed, then sends the request; the outcome patches the listing or shows a notice.
void confirm_and_stop(Sidebar& sidebar, StopTarget target, gui::Window& window, gui::Context<Sidebar>& cx);
void spawn_stop(Sidebar& sidebar, StopTarget target, gui::Window& window, gui::Context<Sidebar>& cx);
// The hub request of a stop (background executor).
api::Result<void> stop_request(const StopTarget& target, const api::ApiClient& client);
// On success, while the feed is loaded: the process or build of that pid goes, a stopped
// container reads "exited", a started one "running"; spaces left empty go. A failure is a notice.
void apply_stop_result(Sidebar& sidebar, const StopTarget& target, const api::Result<void>& result, gui::Window& window,
                       gui::Context<Sidebar>& cx);
// The same patch on a listing, without the redraw.
void patch_listing(api::RunningListing& listing, const StopTarget& target);

// "Stop process" or "Stop build" for a target of that kind; nothing without one.
std::vector<menu::MenuEntry> stop_entries(const std::optional<StopTarget>& target, const gui::WeakEntity<Sidebar>& sidebar);

// ---- row texts
struct DetailPair {
  std::string label;
  std::string value;
  bool operator==(const DetailPair&) const = default;
};

// "12% · 340 MB": CPU when it rounds to 1 or more, memory when not 0; none without either.
std::optional<std::string> metrics_text(std::optional<double> cpu, std::optional<std::uint64_t> memory);
std::string memory_text(std::uint64_t bytes);  // "1023 KB", "1 MB", "1.0 GB"
// "just now", "5m ago", "on Mar 3"; "—" without a time.
std::string started_text(std::optional<std::int64_t> started_ms, std::int64_t now_ms);
// "/usr/bin/node  server.js" becomes "node server.js".
std::string short_command(std::string_view command);
std::string process_title(const api::RunningProcess& process);
std::string build_title(const api::RunningBuild& build);
std::string container_title(const api::RunningContainer& container);
// "waiting · 2nd" for a queued build, else "running".
std::string build_state_text(const api::RunningBuild& build);
std::string container_state_text(const api::RunningContainer& container);
// The status label up to its first ":".
std::string status_word(std::string_view label);
// The title, then "{label}: {value}" lines.
std::string details_text(const std::string& title, const std::vector<DetailPair>& pairs);
// "http://{host}:{port}".
std::string port_address(std::string_view host, std::uint16_t port);
// Host ports of a live container's tcp ports; none while it is not live.
std::vector<std::uint16_t> open_ports(const api::RunningContainer& container);
std::string build_log_key(const api::RunningBuild& build);

std::vector<DetailPair> process_details(const api::RunningProcess& p, const std::string& space_name, const std::string& host,
                                        std::int64_t now_ms);
std::vector<DetailPair> container_details(const api::RunningContainer& c, const std::string& space_name, const std::string& host,
                                          std::int64_t now_ms);
std::vector<DetailPair> build_details(const api::RunningBuild& b, const std::string& space_name, std::int64_t now_ms);

std::optional<StopTarget> process_stop(const api::RunningProcess& process);
std::optional<StopTarget> build_stop(const api::RunningBuild& build);

// ---- rows (each wrapped in its context menu "context-menu-{key}")
struct RowPlace {
  std::string space_id;
  std::string space_name;
  std::optional<std::string> label;  // the context label from the tree
  unsigned depth = 1;
  float width = 0;  // the sidebar's laid-out width; 0 before the first layout
};
gui::AnyElement process_row(Sidebar& sidebar, const api::RunningProcess& process, const RowPlace& place, gui::Context<Sidebar>& cx);
gui::AnyElement container_row(Sidebar& sidebar, const api::RunningContainer& container, const RowPlace& place,
                              gui::Context<Sidebar>& cx);
gui::AnyElement build_row(Sidebar& sidebar, const api::RunningBuild& build, const RowPlace& place, gui::Context<Sidebar>& cx);
// Whether a row at `depth` has room for its CPU and memory label.
bool metrics_fit(float width, unsigned depth);

// ---- the section
struct CoveredSpaces {
  std::vector<api::SpaceSummary> spaces;
  std::vector<run_tree::RunSpaceGroup> entries;  // per space: (id, label) of it and its descendants
};
CoveredSpaces covered_spaces(const Sidebar& sidebar);
// The label of a covered space: a top-level space's name, a descendant's branch or name.
std::optional<std::string> space_label(const CoveredSpaces& covered, std::string_view space_id);
// What is active in the listing's covered spaces; 0 unless loaded.
std::uint64_t active_count(const Sidebar& sidebar);
void toggle_show_corvex(Sidebar& sidebar, gui::Context<Sidebar>& cx);
gui::AnyElement render_section(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar::running
