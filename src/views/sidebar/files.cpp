#include "views/sidebar/files.h"

#include <algorithm>

#include "json/json.h"
#include "json/record.h"
#include "remote/host.h"
#include "state/shell_prefs.h"
#include "base/object_writes.h"
#include "base/state_files.h"

namespace sidebar {

namespace fs = std::filesystem;

JSON_TYPE(SidebarPrefs) {
  static const auto r = json::Record<SidebarPrefs>("SidebarPrefs").defaulted("hidden_tabs", &SidebarPrefs::hidden_tabs);
  return r;
}

JSON_TYPE(ConversationPins) {
  static const auto r = json::Record<ConversationPins>("ConversationPins").defaulted("hosts", &ConversationPins::hosts);
  return r;
}

fs::path sidebar_json_path() { return state::pref_path("sidebar.json"); }
fs::path pins_path() { return state::pref_path("pins.json"); }
fs::path dashboard_pins_path() { return state::pref_path("dashboard-pins.json"); }

bool hideable_tab(std::string_view name) {
  return name == "pulls" || name == "running" || name == "spaces" || name == "agents";
}

namespace {

template <class T>
Loaded<T> load_record(const fs::path& path) {
  state::FileText file = state::read_file(path);
  Loaded<T> out;
  if (file.status != state::ReadStatus::Ok) return out;
  auto read = json::from_text<T>(file.text);
  if (read) {
    out.record = std::move(*read);
  } else {
    out.damaged = true;
  }
  return out;
}

}  // namespace

namespace {

// At least two of the four tabs stay visible, whatever the file says.
void keep_two_tabs_shown(SidebarPrefs& prefs) {
  auto& tabs = prefs.hidden_tabs;
  std::erase_if(tabs, [](const std::string& t) { return !hideable_tab(t); });
  if (tabs.size() > kMaxHiddenTabs) tabs.resize(kMaxHiddenTabs);
}

}  // namespace

Loaded<SidebarPrefs> load_prefs(const fs::path& path) {
  Loaded<SidebarPrefs> out = load_record<SidebarPrefs>(path);
  keep_two_tabs_shown(out.record);
  return out;
}

Loaded<ConversationPins> load_pins(const fs::path& path) { return load_record<ConversationPins>(path); }

bool toggle_hidden_tab(SidebarPrefs& prefs, std::string_view tab) {
  if (!hideable_tab(tab)) return false;
  auto& tabs = prefs.hidden_tabs;
  if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end()) {
    std::erase(tabs, tab);
    return true;
  }
  if (tabs.size() >= kMaxHiddenTabs) return false;
  tabs.emplace_back(tab);
  return true;
}

void toggle_pin(ConversationPins& pins, const std::string& host_key, const std::string& id) {
  // A host's emptied list stays here (the file leaves it out): a list gone from this process's
  // record would read, in the next write, as every id another process pinned there removed.
  auto& ids = pins.hosts[host_key];
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
    std::erase(ids, id);
    return;
  }
  ids.push_back(id);
}

std::string pin_host_key(const corvex::remote::Host& host) {
  if (!host.id.empty()) return host.id;
  if (!host.urls.empty()) return host.urls.front();
  return {};
}

std::string prefs_text(const SidebarPrefs& prefs) { return json::to_pretty(prefs); }
std::string pins_text(const ConversationPins& pins) { return json::to_pretty(pins); }

namespace {
json::Value object_in(const fs::path& path) {
  const state::FileText file = state::read_file(path);
  if (file.status == state::ReadStatus::Ok)
    if (auto parsed = json::parse(file.text); parsed && parsed->is_object()) return std::move(*parsed);
  return json::Value(json::Value::Object{});
}
}  // namespace

namespace {

// Another process of the program may write the same file: the hidden tabs and each host's pins are
// sets whose elements each process adds and removes, so what this one did leaves the other's.
state::ObjectWrites::Merge list_rule(const state::ObjectWrites::Path& path) {
  using Merge = state::ObjectWrites::Merge;
  return path.size() == 1 && path[0] == "hosts" ? Merge::Members : Merge::Elements;
}

}  // namespace

FileWriter::FileWriter(std::filesystem::path path, Shape shape)
    : path_(std::move(path)), writes_(std::make_unique<state::ObjectWrites>(object_in(path_), list_rule)), shape_(std::move(shape)) {}

std::optional<std::string> prefs_shape(const json::Value& merged) {
  auto read = json::from_value<SidebarPrefs>(merged);
  if (!read) return std::nullopt;
  keep_two_tabs_shown(*read);
  return prefs_text(*read);
}

std::optional<std::string> pins_shape(const json::Value& merged) {
  auto read = json::from_value<ConversationPins>(merged);
  if (!read) return std::nullopt;
  std::erase_if(read->hosts, [](const auto& host) { return host.second.empty(); });
  return pins_text(*read);
}

FileWriter::~FileWriter() = default;

void FileWriter::write(std::uint64_t generation, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (generation <= written_) return;
  // A failed write keeps the old file; what the user changed stays in memory until restart.
  if (auto parsed = json::parse(text); parsed && parsed->is_object())
    (void)writes_->write(path_, *parsed, state::FileMode::Default, shape_);
  else (void)state::write_file_atomic(path_, text);
  written_ = generation;
}

}  // namespace sidebar
