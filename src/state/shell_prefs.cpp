#include "state/shell_prefs.h"

#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "gui/window.h"
#include "json/json.h"
#include "json/record.h"
#include "base/state_files.h"
#include "state/app/launch.h"
#include "state/app/layout_writes.h"
#include "state/changes.h"
#include "state/lookups.h"
#include "state/object_file.h"

namespace state {

namespace fs = std::filesystem;

std::string app_id() {
  // An id that is not UTF-8 counts as unset, as the single-instance check takes it.
  return launch::env_text("CX_APP_ID").value_or("corvex-desktop");
}

fs::path pref_path(std::string_view name) { return sibling(state_path(app_id()), name); }

// ------------------------------------------------------------------------------- layout

namespace {
bool never(const ClientLayout&) { return true; }
}  // namespace

JSON_TYPE(ClientLayout) {
  static const auto r = json::Record<ClientLayout>("ClientLayout")
                            .optional("sidebar_width", &ClientLayout::sidebar_width)
                            .write_null()
                            .defaulted("sidebar_collapsed", &ClientLayout::sidebar_collapsed)
                            .defaulted("context_open", &ClientLayout::context_open)
                            .optional("context_width", &ClientLayout::context_width)
                            .write_null()
                            .optional("details_open", &ClientLayout::details_open)
                            .write_null()
                            .optional("zoom_percent", &ClientLayout::zoom_percent)
                            .write_null()
                            .defaulted("run_by_kind", &ClientLayout::run_by_kind)
                            .defaulted("run_show_corvex", &ClientLayout::run_show_corvex)
                            .optional("details_width", &ClientLayout::details_width)
                            .write_null()
                            .optional("agent_panel_tab", &ClientLayout::agent_panel_tab)
                            .write_null()
                            .optional("library_scope", &ClientLayout::library_scope)
                            .write_null()
                            .defaulted("library_workspace", &ClientLayout::library_workspace)
                            .omit_if(&never)
                            .defaulted("pulls_by_space", &ClientLayout::pulls_by_space)
                            .defaulted("agents_by_space", &ClientLayout::agents_by_space);
  return r;
}

bool is_object_text(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\r\n");
  return i != std::string_view::npos && text[i] == '{';
}

void write_pref_file(const fs::path& path, std::string_view text) {
  (void)write_file_atomic(path, text);
}

ClientLayout ClientLayout::load(const fs::path& path, const fs::path& legacy_path) {
  FileText file = read_file(path);
  if (file.status == ReadStatus::Ok) {
    if (!is_object_text(file.text)) return {};
    auto layout = json::from_text<ClientLayout>(file.text);
    return layout ? std::move(*layout) : ClientLayout{};
  }
  if (file.status == ReadStatus::Unreadable) return {};
  // No layout file yet: the older state file kept these keys at its top level.
  ClientLayout layout;
  FileText legacy = read_file(legacy_path);
  if (legacy.status == ReadStatus::Ok && is_object_text(legacy.text)) {
    if (auto read = json::from_text<ClientLayout>(legacy.text)) layout = std::move(*read);
  }
  layout.write_json(path);
  return layout;
}

ClientLayout as_written(const ClientLayout& layout) {
  ClientLayout written = layout;
  // A width that is not a finite number is written as null.
  for (auto* w : {&written.sidebar_width, &written.context_width, &written.details_width})
    if (*w && !std::isfinite(**w)) w->reset();
  return written;
}

void ClientLayout::write_json(const fs::path& path) const { write_pref_file(path, json::to_pretty(as_written(*this))); }

std::uint32_t effective_zoom(std::optional<std::uint32_t> stored) {
  std::uint64_t v = stored.value_or(100);
  std::uint64_t rounded = (v + 5) / 10 * 10;
  if (rounded < 60) return 50;
  if (rounded > 150) return 150;
  return static_cast<std::uint32_t>(rounded);
}

namespace {
std::atomic<bool> g_first_run{false};
}
bool first_run() { return g_first_run.load(); }
void set_first_run(bool first) { g_first_run.store(first); }

bool detect_first_run(const std::string& app_id) {
  fs::path session = state_path(app_id);
  std::error_code ec;
  return !fs::exists(sibling(session, "onboarded"), ec) && !fs::exists(session, ec);
}

namespace zoom {
namespace {
std::atomic<std::uint32_t> g_zoom{100};
}
std::uint32_t current() { return g_zoom.load(); }
void set(std::uint32_t percent) { g_zoom.store(percent); }
}  // namespace zoom

float effective_width(std::optional<float> stored) {
  float w = stored && std::isfinite(*stored) ? *stored : ClientLayout::kDefaultWidth;
  if (w < ClientLayout::kDefaultWidth) return ClientLayout::kDefaultWidth;
  if (w > ClientLayout::kMaxWidth) return ClientLayout::kMaxWidth;
  return w;
}

// ------------------------------------------------------------------------------- mode

namespace {
struct ModeRecord {
  AppMode mode = AppMode::Dev;
};
JSON_TYPE(ModeRecord) {
  static const auto r = json::Record<ModeRecord>("ModeRecord").required("mode", &ModeRecord::mode);
  return r;
}

struct AskRecord {
  bool ask = false;
};
JSON_TYPE(AskRecord) {
  static const auto r = json::Record<AskRecord>("AgentAsk").required("ask", &AskRecord::ask);
  return r;
}

std::atomic<std::uint8_t> g_mode{static_cast<std::uint8_t>(AppMode::Dev)};
}  // namespace

namespace app_mode {

fs::path file_path() { return pref_path("mode.json"); }

AppMode load(const fs::path& path) {
  FileText file = read_file(path);
  if (file.status != ReadStatus::Ok || !is_object_text(file.text)) return AppMode::Dev;
  auto record = json::from_text<ModeRecord>(file.text);
  return record ? record->mode : AppMode::Dev;
}

AppMode current() { return static_cast<AppMode>(g_mode.load()); }

void set_current(AppMode mode) { g_mode.store(static_cast<std::uint8_t>(mode)); }

void set(AppMode mode, const std::function<void()>& on_change) {
  auto old = static_cast<AppMode>(g_mode.exchange(static_cast<std::uint8_t>(mode)));
  write_pref_file(file_path(), json::to_pretty(ModeRecord{mode}));
  if (old != mode && on_change) on_change();
}

void set(AppMode mode, const std::function<void()>& on_change, gui::App& app) {
  auto old = static_cast<AppMode>(g_mode.exchange(static_cast<std::uint8_t>(mode)));
  object_file::write_soon(app, file_path(), json::to_value(ModeRecord{mode}), object_file::as_record<ModeRecord>);
  if (old == mode) return;
  // What the mode shows (the studio's dashboards, the wording of every page) comes back at once
  // in every window, not with the next periodic reload.
  changes::bump(changes::ChangeTopic::Dashboards);
  for (gui::WindowId id : app.windows())
    if (gui::Window* window = app.window(id)) window->refresh();
  if (on_change) on_change();
}

}  // namespace app_mode

// ------------------------------------------------------------------------------- agent ask

namespace agent_ask {

fs::path file_path() { return pref_path("agent-ask.json"); }

bool load(const fs::path& path) {
  FileText file = read_file(path);
  if (file.status != ReadStatus::Ok || !is_object_text(file.text)) return false;
  auto record = json::from_text<AskRecord>(file.text);
  return record && record->ask;
}

void save(bool ask, const fs::path& path) { write_pref_file(path, json::to_pretty(AskRecord{ask})); }

void save_soon(bool ask, const fs::path& path, gui::App& app) {
  object_file::write_soon(app, path, json::to_value(AskRecord{ask}), object_file::as_record<AskRecord>);
}

}  // namespace agent_ask

// ------------------------------------------------------------------------------- sections

std::optional<bool> SectionFlags::get(std::string_view key) const {
  auto it = flags.find(std::string(key));
  if (it == flags.end()) return std::nullopt;
  return it->second;
}

namespace sections {

fs::path file_path() { return pref_path("sections.json"); }

}  // namespace sections

// ------------------------------------------------------------------------------- issue views

bool is_builtin_issue_view(std::string_view id) {
  return id == "active" || id == "backlog" || id == "all" || id == "review" || id == "agents";
}

JSON_TYPE(SavedIssueView) {
  static const auto r = json::Record<SavedIssueView>("SavedIssueView")
                            .required("id", &SavedIssueView::id)
                            .required("name", &SavedIssueView::name)
                            .required("state", &SavedIssueView::state);
  return r;
}

namespace {

// Views of older records that were ordered by hand are ordered by priority, highest first.
void migrate_manual_ordering(json::Value& state) {
  const json::Value* ordering = state.find("ordering");
  if (!ordering || !ordering->is_string() || ordering->as_string() != "manual") return;
  state.set("ordering", "priority");
  state.set("direction", "desc");
}

bool read_issue_views(json::Input& in, IssueViewsState& out) {
  json::Value value;
  if (!in.read_value(value)) return false;
  out = IssueViewsState::from_value(value);
  return true;
}

void write_issue_views(json::Writer& w, const IssueViewsState& v) {
  w.begin_object();
  w.member("version", IssueViewsState::kVersion);
  w.key("saved").begin_array();
  for (const auto& view : v.saved) w.write(view);
  w.end_array();
  w.key("states").begin_object();
  for (const auto& [id, state] : v.states) w.key(id).value(state);
  w.end_object();
  w.end_object();
}

}  // namespace

IssueViewsState IssueViewsState::from_value(const json::Value& value) {
  IssueViewsState out;
  if (!value.is_object()) return out;
  const json::Value* version = value.find("version");
  bool old = !version || !version->is_number() || version->as_number().as_double() != kVersion;

  std::unordered_set<std::string> ids;
  if (const json::Value* saved = value.find("saved"); saved && saved->is_array()) {
    const auto& items = saved->as_array();
    std::size_t n = std::min(items.size(), kMaxSaved);
    for (std::size_t i = 0; i < n; ++i) {
      const json::Value& item = items[i];
      if (!item.is_object()) continue;
      const json::String* id = item.find("id") ? item.find("id")->get_string() : nullptr;
      if (!id || id->empty() || id->size() > kMaxIdBytes || is_builtin_issue_view(*id) || ids.count(*id)) continue;
      const json::String* name = item.find("name") ? item.find("name")->get_string() : nullptr;
      if (!name) continue;
      std::optional<std::string> title = text::short_title(*name);
      if (!title) continue;
      const json::Value* state = item.find("state");
      json::Value kept = state ? *state : json::Value::object();
      if (old) migrate_manual_ordering(kept);
      ids.insert(*id);
      out.saved.push_back({*id, std::move(*title), std::move(kept)});
    }
  }

  if (const json::Value* states = value.find("states"); states && states->is_object()) {
    for (const auto& member : states->as_object()) {
      if (!is_builtin_issue_view(member.key) && !ids.count(member.key)) continue;
      json::Value kept = member.value;
      if (old) migrate_manual_ordering(kept);
      bool replaced = false;
      for (auto& [id, state] : out.states)
        if (id == member.key) {
          state = kept;
          replaced = true;
        }
      if (!replaced) out.states.emplace_back(member.key, std::move(kept));
    }
  }
  return out;
}

JSON_TYPE(IssueViewsState) {
  static const json::Custom<IssueViewsState> c(&read_issue_views, &write_issue_views);
  return c;
}

}  // namespace state
