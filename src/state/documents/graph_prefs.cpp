#include "state/documents/graph_prefs.h"

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"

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
  GraphPagePrefs prefs = text.status == state::ReadStatus::Ok ? parse(text.text) : GraphPagePrefs{};
  // Another program may hide or show other kinds meanwhile: the list merges kind by kind.
  state::object_file::seen(file, json::to_value(prefs), [](const state::ObjectWrites::Path& p) {
    return p.size() == 1 && p[0] == "hidden" ? state::ObjectWrites::Merge::Elements : state::ObjectWrites::Merge::Members;
  });
  return prefs;
}

std::string to_text(const GraphPagePrefs& prefs) { return json::to_pretty(prefs); }

void save(const GraphPagePrefs& prefs, const std::filesystem::path& file) {
  (void)state::object_file::write(file, json::to_value(prefs), state::object_file::as_record<GraphPagePrefs>);
}

}  // namespace graph_prefs
