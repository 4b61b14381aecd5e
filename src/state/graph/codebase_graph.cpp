/*
 * Loads and stores the graph's preferences, turns a files answer into the model the layouts work
 * on, and matches the paths agents wrote to the model's files. Files are known by their position
 * in the answer and agents by their position in the list from agent_writes, so both lists must
 * keep their order for as long as a model or agent map made from them is in use.
 */
#include "state/graph/codebase_graph.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "api/records/conversation.h"
#include "api/records/space.h"
#include "json/json.h"
#include "json/record.h"
#include "state/file_icon.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "base/state_files.h"
#include "state/object_file.h"

namespace codebase_graph {

JSON_TYPE(GraphMode) {
  static const json::Enum<GraphMode> e("GraphMode", {{"treemap", GraphMode::Treemap},
                                                      {"dependencies", GraphMode::Dependencies},
                                                      {"architecture", GraphMode::Architecture}});
  return e;
}
JSON_TYPE(GraphPaint) {
  static const json::Enum<GraphPaint> e("GraphPaint", {{"changes", GraphPaint::Changes},
                                                        {"agents", GraphPaint::Agents},
                                                        {"language", GraphPaint::Language},
                                                        {"imported", GraphPaint::Imported}});
  return e;
}
JSON_TYPE(GraphPrefs) {
  static const auto r = json::Record<GraphPrefs>("GraphPrefs").defaulted("mode", &GraphPrefs::mode).defaulted("paint", &GraphPrefs::paint);
  return r;
}

std::filesystem::path prefs_path() { return state::pref_path("codebase-graph.json"); }

GraphPrefs parse_prefs(std::string_view text) {
  auto read = json::from_text<GraphPrefs>(text);
  return read ? *read : GraphPrefs{};
}

GraphPrefs load_prefs(const std::filesystem::path& file) {
  auto text = state::read_file(file);
  GraphPrefs prefs = text.status == state::ReadStatus::Ok ? parse_prefs(text.text) : GraphPrefs{};
  state::object_file::seen(file, json::to_value(prefs));
  return prefs;
}

std::string prefs_text(const GraphPrefs& prefs) { return json::to_pretty(prefs); }

void save_prefs(const GraphPrefs& prefs, const std::filesystem::path& file) {
  (void)state::object_file::write(file, json::to_value(prefs), state::object_file::as_record<GraphPrefs>);
}

void save_prefs_soon(const GraphPrefs& prefs, const std::filesystem::path& file, gui::App& app) {
  state::object_file::write_soon(app, file, json::to_value(prefs), state::object_file::as_record<GraphPrefs>);
}

std::shared_ptr<const codebase_layout::CodebaseModel> build_model(const api::CodebaseFiles& answer) {
  auto m = std::make_shared<codebase_layout::CodebaseModel>();
  m->folder = answer.folder;
  const std::size_t n = answer.files.size();
  m->files.reserve(n);
  // Every list filled here gets one entry per file, so one index serves files, importer counts,
  // icons and colours alike.
  for (const auto& f : answer.files) {
    m->files.push_back({f.path, f.lines, f.written, f.changed});
    m->importer_counts.push_back(f.importers);
    auto slash = f.path.rfind('/');
    auto kind = file_icon::for_name(slash == std::string::npos ? std::string_view(f.path) : std::string_view(f.path).substr(slash + 1));
    m->icons.emplace_back(kind.asset);
    m->colours.emplace_back(std::string(kind.light), std::string(kind.dark));
  }
  m->root = codebase_layout::build_tree(m->files);
  // Sized before the links are read, because both lists are indexed by file; a file without links
  // keeps an empty entry.
  m->imports.resize(n);
  m->importers.resize(n);
  for (const auto& [from, to] : answer.links) {
    if (from >= n || to >= n) continue;
    m->links.emplace_back(from, to);
    m->imports[from].push_back(to);
    m->importers[to].push_back(from);
  }
  return m;
}

codebase_layout::AgentMap agent_map(const codebase_layout::CodebaseModel& model, const std::vector<AgentWrites>& agents) {
  // The keys are views into the model's own paths, so the model must outlive this map. With a
  // repeated path the first file wins.
  std::unordered_map<std::string_view, codebase_layout::Index> by_path;
  by_path.reserve(model.files.size());
  for (codebase_layout::Index i = 0; i < model.files.size(); ++i) by_path.emplace(model.files[i].path, i);
  // Without its trailing slashes the folder can be compared up to the separator. A folder of "/"
  // becomes empty, which skips the prefix step below.
  std::string folder = model.folder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  codebase_layout::AgentMap out;
  for (codebase_layout::Index a = 0; a < agents.size(); ++a) {
    for (const std::string& written : agents[a].written) {
      std::string_view p(written);
      std::optional<codebase_layout::Index> hit;
      // At least one character must follow the slash. With the folder "/w/app", "/w/app/src/a.cpp"
      // is looked up as "src/a.cpp", while "/w/apple/a.cpp" does not count as inside.
      if (!folder.empty() && p.size() > folder.size() + 1 && p.substr(0, folder.size()) == folder && p[folder.size()] == '/') {
        if (auto it = by_path.find(p.substr(folder.size() + 1)); it != by_path.end()) hit = it->second;
      }
      if (!hit)
        if (auto it = by_path.find(p); it != by_path.end()) hit = it->second;
      // Tries the longest remainder first: "x/y/a.cpp" is looked up as "y/a.cpp", then as "a.cpp".
      for (std::size_t cut = p.find('/'); !hit && cut != std::string_view::npos; cut = p.find('/', cut + 1))
        if (auto it = by_path.find(p.substr(cut + 1)); it != by_path.end()) hit = it->second;
      if (!hit) continue;
      auto& list = out[*hit];
      // Several written paths can lead to the same file, yet an agent is listed once for it.
      if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
    }
  }
  return out;
}

std::vector<std::string> space_ids(const api::SpaceSummary& space) {
  std::vector<std::string> out;
  for (const api::SpaceSummary* s : space.descendants()) out.push_back(s->id);
  return out;
}

namespace {
bool holds(const std::vector<std::string>& ids, const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
}  // namespace

// Adds up list lengths, so a file written by two conversations counts twice.
std::uint64_t written_total(const std::vector<api::ConversationSummary>& conversations, const std::vector<std::string>& ids) {
  std::uint64_t total = 0;
  for (const auto& c : conversations)
    if (holds(ids, c.space_id)) total += c.written_paths.size();
  return total;
}

// Conversations that wrote nothing are left out, so a position in the result is not a position in
// `conversations`. agent_map stores positions in this result.
std::vector<AgentWrites> agent_writes(const std::vector<api::ConversationSummary>& conversations,
                                      const std::vector<std::string>& ids) {
  std::vector<AgentWrites> out;
  for (const auto& c : conversations)
    if (holds(ids, c.space_id) && !c.written_paths.empty()) out.push_back({c.id, c.title, c.written_paths});
  return out;
}

// A width of 40 has room for 6 characters: "codebase" becomes "codeb…", the mark taking the sixth
// place. With room for fewer than 4, a text that does not fit gives an empty string. A negative or
// NaN width counts as 0.
std::string fit_label(std::string_view text, double width) {
  const double raw = std::isnan(width) || width < 0 ? 0 : std::floor(width / 6.1);
  const std::size_t n = static_cast<std::size_t>(raw);
  // Counted in characters, not bytes.
  std::vector<std::size_t> starts;
  // Records the byte offset where each UTF-8 character begins, skipping continuation bytes, so the
  // cut cannot split a character.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= n) return std::string(text);
  if (n >= 4) return std::string(text.substr(0, starts[n - 1])) + "…";
  return {};
}

// "src" needs 3 * 6.1 + 16 = 34.3.
double label_width(std::string_view text) { return static_cast<double>(unicode_text::char_count(text)) * 6.1 + 16; }

}  // namespace codebase_graph
