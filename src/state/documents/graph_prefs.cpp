#include "state/documents/graph_prefs.h"

#include <algorithm>
#include <array>
#include <string_view>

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

namespace {

// The kinds in legend order; a name this version does not know goes after them.
constexpr std::array<std::string_view, 5> kKindOrder{"document", "folder", "group", "space", "issue"};

std::size_t rank(std::string_view name) {
  return static_cast<std::size_t>(std::find(kKindOrder.begin(), kKindOrder.end(), name) - kKindOrder.begin());
}

// The merged file in kind order: the kinds another program hid meanwhile come in among ours.
std::optional<std::string> in_kind_order(const json::Value& merged) {
  auto read = json::from_value<GraphPagePrefs>(merged);
  if (!read) return std::nullopt;
  std::stable_sort(read->hidden.begin(), read->hidden.end(), [](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  return json::to_pretty(*read);
}

}  // namespace

void save(const GraphPagePrefs& prefs, const std::filesystem::path& file) {
  (void)state::object_file::write(file, json::to_value(prefs), in_kind_order);
}

}  // namespace graph_prefs
