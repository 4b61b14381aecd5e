#pragma once
// The state behind the imports panel, without drawing: what the hub reports that other terminal
// tools have, the rows of projects to import with their outcomes, the two options, and the texts
// that describe rows, sources, runs and the last import. Main thread only; the hub calls are the
// panel's.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/failure.h"
#include "api/records/import.h"

namespace imports {

namespace row_status {
struct Waiting {};
struct Importing {};
struct Imported {
  std::string space_id;  // empty when the hub named none
};
struct Failed {
  std::string message;
};
}  // namespace row_status
using ImportRowStatus = std::variant<row_status::Waiting, row_status::Importing, row_status::Imported, row_status::Failed>;

struct ImportRow {
  ImportRowStatus status;
  api::ImportableProject project;
  std::vector<std::string> notes;
  std::uint32_t opened_tabs = 0;
  std::uint32_t resumed_agents = 0;
  bool chosen = true;

  bool waiting_or_failed() const;
  bool importing() const { return std::holds_alternative<row_status::Importing>(status); }
  bool imported() const { return std::holds_alternative<row_status::Imported>(status); }
  bool failed() const { return std::holds_alternative<row_status::Failed>(status); }
};

namespace load_state {
struct Loading {};
struct Failed {
  std::string message;
};
struct Loaded {};
}  // namespace load_state
using ImportsLoad = std::variant<load_state::Loading, load_state::Failed, load_state::Loaded>;

struct ImportsState {
  std::vector<std::string> tools;
  std::vector<ImportRow> rows;
  std::vector<api::ImportSource> sources;
  std::optional<api::ImportResult> last;
  std::uint32_t already = 0;
  bool open_sessions = false;
  bool resume_agents = false;
  bool options_set = false;  // the first load's defaults are in; later loads keep the user's ticks
  std::optional<std::string> workspace;
  ImportsLoad load;

  bool any_importing() const;
  bool loaded() const { return std::holds_alternative<load_state::Loaded>(load); }
  // Rows that a run would send: chosen and Waiting or Failed.
  std::size_t runnable() const;
};

// A status load may start (no row is importing); a failed load goes back to Loading.
bool begin_refresh(ImportsState& s);
// Dropped while a row is importing.
void apply_status(ImportsState& s, const api::Result<api::SetupImports>& answer);

// The paths of the rows a run sends, now marked Importing; none when nothing is to be sent.
std::optional<std::vector<std::string>> begin_run(ImportsState& s);
void apply_run(ImportsState& s, const api::Result<api::ImportResult>& answer);
// What the finished event carries: the first Imported row's project path and space id.
std::optional<std::pair<std::string, std::string>> first_imported(const ImportsState& s);

void toggle_row(ImportsState& s, std::size_t index);
void toggle_open_sessions(ImportsState& s);
void toggle_resume_agents(ImportsState& s);

// Texts.
std::string row_status_line(const ImportRow& row);
struct SourceLine {
  std::string tool;
  std::string state;
  std::string looked_at;  // empty without paths
};
SourceLine source_line(const api::ImportSource& source);
std::string rows_summary(const ImportsState& s);
std::string run_label(const ImportsState& s);
std::string last_import_line(const api::ImportResult& last, std::int64_t now_ms);
std::string title(const ImportsState& s);
std::string description(const ImportsState& s, bool in_settings);

}  // namespace imports
