#include "state/documents/graph_prefs.h"

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace graph_prefs {

JSON_TYPE(GraphPagePrefs) {
  static const auto r = json::Record<GraphPagePrefs>("GraphPagePrefs").defaulted("hidden", &GraphPagePrefs::hidden);
  return r;
}

std::filesystem::path path() { return state::pref_path("graph.json"); }

GraphPagePrefs parse(const std::string& text) {
  auto read = json::from_text<GraphPagePrefs>(text);
  return read ? *read : GraphPagePrefs{};
}

GraphPagePrefs load(const std::filesystem::path& file) {
  auto text = state::read_file(file);
  if (text.status != state::ReadStatus::Ok) return {};
  return parse(text.text);
}

std::string to_text(const GraphPagePrefs& prefs) { return json::to_pretty(prefs); }

void save(const GraphPagePrefs& prefs, const std::filesystem::path& file) {
  (void)state::write_file_atomic(file, to_text(prefs));
}

}  // namespace graph_prefs
