/*
 * Keeps the state of an import panel and words it for the user. A load runs from begin_refresh to
 * apply_status, which builds the rows. A run goes from begin_run, which marks the chosen rows
 * Importing, to apply_run, which settles them. While a row is Importing, new loads, new runs and
 * row ticks are refused, so each begun run needs its apply_run, with a failed answer too. The text
 * functions only read the state.
 */
#include "state/file_view/imports.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "state/relative_time.h"

namespace imports {

namespace {

std::string counted(std::uint32_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// "2 tabs opened", "1 agent resumed": the parts that are not zero.
std::vector<std::string> opened_parts(std::uint32_t tabs, std::uint32_t agents) {
  std::vector<std::string> parts;
  if (tabs) parts.push_back(counted(tabs, "tab") + " opened");
  if (agents) parts.push_back(counted(agents, "agent") + " resumed");
  return parts;
}

std::int64_t whole_ms(double at) {
  // Casting a double outside the 64-bit range is undefined behaviour, so those values are settled
  // before the cast. The limit of 9.2e18 lies a little under 2^63, about 9.223e18. Fractions are
  // cut off, so 1500.9 gives 1500, and NaN gives 0.
  if (!std::isfinite(at)) return std::isnan(at) ? 0 : at > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  if (at >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (at <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(at);
}

}  // namespace

bool ImportRow::waiting_or_failed() const {
  return std::holds_alternative<row_status::Waiting>(status) || std::holds_alternative<row_status::Failed>(status);
}

bool ImportsState::any_importing() const {
  return std::any_of(rows.begin(), rows.end(), [](const ImportRow& r) { return r.importing(); });
}

// Failed rows count as well, so the same button that starts a first run also retries.
std::size_t ImportsState::runnable() const {
  return static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const ImportRow& r) { return r.chosen && r.waiting_or_failed(); }));
}

bool begin_refresh(ImportsState& s) {
  if (s.any_importing()) return false;
  // Once loaded, the state stays Loaded during a refresh and the present rows remain on show. Only
  // a first load or one after a failure reads as Loading.
  if (!s.loaded()) s.load = load_state::Loading{};
  return true;
}

void apply_status(ImportsState& s, const api::Result<api::SetupImports>& answer) {
  // A load that was on its way when an import started is older than that import: rebuilding the
  // rows would drop their Importing marks, and with them the import's answer.
  if (s.any_importing()) return;
  // A failed answer changes the load state alone. Rows, tools, sources and the last import keep
  // their earlier values.
  if (!answer.ok()) {
    if (answer.error().is_status(404))
      s.load = load_state::Failed{"This host's server is older than this app and cannot import. Update corvex there."};
    else
      s.load = load_state::Failed{"Could not ask the host what herdr and paseo have: " + answer.error().message};
    return;
  }
  const api::SetupImports& a = answer.value();
  // The rows are built anew, so earlier ticks, notes and outcomes are gone and each new row starts
  // out chosen.
  s.rows.clear();
  s.already = 0;
  for (const auto& p : a.projects) {
    // Projects that are spaces already are counted but get no row: five projects with two of them
    // added give three rows and `already` 2.
    if (p.added) {
      ++s.already;
      continue;
    }
    ImportRow row;
    row.status = row_status::Waiting{};
    row.project = p;
    s.rows.push_back(std::move(row));
  }
  s.tools.clear();
  // Without rows the tool list stays empty, and title then falls back to the names of the sources.
  if (!s.rows.empty())
    for (const auto& t : a.tools)
      if (t.projects != 0) s.tools.push_back(t.tool);
  s.sources = a.sources;
  s.last = a.last;
  // Both options are switched on by the first successful load only. Without the flag, a refresh
  // would undo what the user switched off.
  if (!s.options_set) {
    s.open_sessions = true;
    s.resume_agents = true;
    s.options_set = true;
  }
  s.load = load_state::Loaded{};
}

std::optional<std::vector<std::string>> begin_run(ImportsState& s) {
  if (s.any_importing()) return std::nullopt;
  std::vector<std::string> paths;
  for (auto& row : s.rows) {
    // Imported rows are passed over even though they are still chosen, so a second run does not
    // send them again.
    if (!row.chosen || !row.waiting_or_failed()) continue;
    row.status = row_status::Importing{};
    paths.push_back(row.project.path);
  }
  // No row has been marked when the list is empty, so returning nothing leaves the state as it
  // was.
  if (paths.empty()) return std::nullopt;
  return paths;
}

void apply_run(ImportsState& s, const api::Result<api::ImportResult>& answer) {
  for (auto& row : s.rows) {
    // Rows that were not part of the run keep their status, including those imported by an earlier
    // one.
    if (!row.importing()) continue;
    // When the call itself failed, each row of the run becomes Failed, and so can be ticked and
    // sent again.
    if (!answer.ok()) {
      row.status = row_status::Failed{"Not imported: " + answer.error().message};
      continue;
    }
    const auto& outcomes = answer.value().projects;
    // Outcomes are matched by exact path, so the host has to return the path as it was sent. If a
    // path appears twice, the first outcome counts.
    auto it = std::find_if(outcomes.begin(), outcomes.end(),
                           [&](const api::ImportOutcome& o) { return o.path == row.project.path; });
    if (it == outcomes.end()) {
      row.status = row_status::Failed{"The host did not say how it went"};
    } else if (it->imported()) {
      row.status = row_status::Imported{it->space_id.value_or("")};
      row.opened_tabs = it->tabs;
      row.resumed_agents = it->agents;
      row.notes = it->notes;
    } else {
      row.status = row_status::Failed{it->error.value_or("Not imported")};
    }
  }
  // A failed call keeps the previous result, so the last import line still describes a run the
  // host answered.
  if (answer.ok()) s.last = answer.value();
}

// The order is that of the rows, not of the outcomes. After a retry this can be a row from an
// earlier run, since Imported rows stay until the next load is applied.
std::optional<std::pair<std::string, std::string>> first_imported(const ImportsState& s) {
  for (const auto& row : s.rows)
    if (const auto* done = std::get_if<row_status::Imported>(&row.status)) return std::make_pair(row.project.path, done->space_id);
  return std::nullopt;
}

void toggle_row(ImportsState& s, std::size_t index) {
  if (s.any_importing() || index >= s.rows.size()) return;
  // An Imported row cannot be toggled, and an index past the end was ignored above.
  if (s.rows[index].waiting_or_failed()) s.rows[index].chosen = !s.rows[index].chosen;
}

void toggle_open_sessions(ImportsState& s) { s.open_sessions = !s.open_sessions; }

void toggle_resume_agents(ImportsState& s) {
  // Resuming depends on open sessions, so the click does nothing while those are off. Switching
  // sessions off leaves resume_agents alone, so it can be true while open_sessions is false.
  if (s.open_sessions) s.resume_agents = !s.resume_agents;
}

std::string row_status_line(const ImportRow& row) {
  return std::visit(
      [&](const auto& st) -> std::string {
        using T = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<T, row_status::Waiting>) {
          // A worktree with two tabs and one agent reads "worktree · herdr · /src/app · 2 tabs, 1
          // agent". Agents are mentioned only when there are tabs.
          const auto& p = row.project;
          std::string line = p.is_worktree() ? "worktree · " : "";
          line += joined(p.sources, ", ") + " · " + p.path;
          if (p.tabs != 0) {
            line += " · " + counted(p.tabs, "tab");
            if (p.agents != 0) line += ", " + counted(p.agents, "agent");
          }
          return line;
        } else if constexpr (std::is_same_v<T, row_status::Importing>) {
          return "Importing\u2026";
        } else if constexpr (std::is_same_v<T, row_status::Imported>) {
          // Two tabs, one agent and a note give "Imported · 2 tabs opened · 1 agent resumed. " and
          // then the note. Zero counts are left out.
          std::vector<std::string> parts{"Imported"};
          for (auto& part : opened_parts(row.opened_tabs, row.resumed_agents)) parts.push_back(std::move(part));
          std::string line = joined(parts, " · ");
          if (!row.notes.empty()) line += ". " + joined(row.notes, " ");
          return line;
        } else {
          return st.message;
        }
      },
      row.status);
}

SourceLine source_line(const api::ImportSource& source) {
  SourceLine line;
  line.tool = source.tool;
  // This case comes before the detail text. The function does not see the rows, so the sentence
  // holds only when the load left none to import.
  if (source.status == "found" && source.projects != 0)
    line.state = "Every project it lists is a space already";
  else if (source.detail)
    line.state = *source.detail;
  else if (source.status == "missing")
    line.state = "Not found";
  else
    line.state = "Nothing to import (" + source.status + ")";
  if (!source.paths.empty()) line.looked_at = "Looked at " + joined(source.paths, ", ");
  return line;
}

std::string rows_summary(const ImportsState& s) {
  const auto imported = std::count_if(s.rows.begin(), s.rows.end(), [](const ImportRow& r) { return r.imported(); });
  const auto failed = std::count_if(s.rows.begin(), s.rows.end(), [](const ImportRow& r) { return r.failed(); });
  // Failures come first because their text also names the imported count, even if that is zero: "0
  // imported, 1 failed". Rows still waiting are not mentioned.
  if (failed) return std::to_string(imported) + " imported, " + std::to_string(failed) + " failed";
  if (imported) return std::to_string(imported) + " imported";
  return "Untick what you do not want; worktrees nest under their repository.";
}

std::string run_label(const ImportsState& s) {
  if (s.any_importing()) return "Importing\u2026";
  // With nothing ticked the label reads "Import 0 projects".
  const std::size_t n = s.runnable();
  return n == 1 ? "Import 1 project" : "Import " + std::to_string(n) + " projects";
}

std::string last_import_line(const api::ImportResult& last, std::int64_t now_ms) {
  // The age is sorted by its form: "now", text starting with a digit such as "5m", which gets
  // "ago", and other text, which is taken as a date and gets "on". The cast for isdigit matters
  // because a negative char is undefined there.
  const std::string age = relative_time::short_age(whole_ms(last.at), now_ms);
  std::string when;
  if (age == "now")
    when = "just now";
  else if (!age.empty() && std::isdigit(static_cast<unsigned char>(age[0])))
    when = age + " ago";
  else
    when = "on " + age;
  std::string counts = std::to_string(last.imported) + " imported";
  if (last.failed) counts += ", " + std::to_string(last.failed) + " failed";
  // Three tabs and no agents after two imports and one failure end the line with "2 imported, 1
  // failed · 3 tabs opened".
  if (last.tabs || last.agents) counts += " · " + joined(opened_parts(last.tabs, last.agents), ", ");
  return "Last import " + when + ": " + counts;
}

// Tools that have something to import come first, then the sources the host looked at, then a
// fixed pair for the time before a load.
std::string title(const ImportsState& s) {
  if (!s.tools.empty()) return "Import from " + joined(s.tools, " / ");
  if (!s.sources.empty()) {
    std::vector<std::string> names;
    for (const auto& src : s.sources) names.push_back(src.tool);
    return "Import from " + joined(names, " / ");
  }
  return "Import from herdr / paseo";
}

std::string description(const ImportsState& s, bool in_settings) {
  // The count of existing spaces appears only beside rows. With none left, the general text for
  // the place it is shown in is used.
  if (s.loaded() && !s.rows.empty()) {
    if (s.already == 0) return "Already in use on this computer";
    if (s.already == 1) return "Already in use on this computer · 1 is a space already";
    return "Already in use on this computer · " + std::to_string(s.already) + " are spaces already";
  }
  if (!in_settings) return "Projects you already have in other tools";
  return "Projects, sessions and agents from herdr and paseo on this host, as spaces. Run it again any time";
}

}  // namespace imports
