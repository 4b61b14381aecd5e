#pragma once
// The shell's small preference files beside the session file: the window layout, the app mode,
// the agent-ask choice and the open or closed sections; and the saved issue views the session
// keeps per workspace key. Unreadable files give defaults; failed writes keep the old file.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "json/value.h"
#include "state/app/tabs.h"

namespace gui {
class App;
}

namespace state {

// The app id: CX_APP_ID when set (an empty value included), else "corvex-desktop".
std::string app_id();
// The preference file `name` of the app id, beside its state file ("corvex-desktop.mode.json").
std::filesystem::path pref_path(std::string_view name);

// The window layout.
struct ClientLayout {
  static constexpr float kDefaultWidth = 264;
  static constexpr float kMaxWidth = 560;

  std::optional<float> sidebar_width;
  bool sidebar_collapsed = false;
  bool context_open = false;
  std::optional<float> context_width;
  std::optional<bool> details_open;
  std::optional<std::uint32_t> zoom_percent;
  bool run_by_kind = false;
  bool run_show_corvex = false;
  std::optional<float> details_width;
  std::optional<std::string> agent_panel_tab;  // "library" or "codebase"
  std::optional<std::string> library_scope;    // "agent", "worktree", "space" or "workspace"
  bool library_workspace = false;              // read and kept, never written
  bool pulls_by_space = false;
  bool agents_by_space = false;  // the agents tab lists by space instead of by state

  // Reads the layout file; when it does not exist, takes the layout keys of the older state file
  // (`legacy_path`) and writes the layout file at once. An unreadable file gives the defaults.
  static ClientLayout load(const std::filesystem::path& path, const std::filesystem::path& legacy_path);
  // Writes the written members (all but library_workspace); failures are dropped.
  void write_json(const std::filesystem::path& path) const;

  bool operator==(const ClientLayout&) const = default;
};
JSON_TYPE(ClientLayout);

// The stored zoom rounded to a multiple of ten (halves up) within 50 to 150; 100 when absent.
std::uint32_t effective_zoom(std::optional<std::uint32_t> stored);
// Whether this is the program's first start here: neither the onboarding marker nor the session
// file existed when the entry looked. Set once by the entry.
bool first_run();
void set_first_run(bool first);
// Looks now: true when neither the onboarding marker nor the session file of the app id exists.
bool detect_first_run(const std::string& app_id);

// The interface zoom in percent for the whole process (100 at start); windows opened later are
// sized by it.
namespace zoom {
std::uint32_t current();
void set(std::uint32_t percent);
}  // namespace zoom

// A panel width within 264 to 560; 264 when absent or not finite.
float effective_width(std::optional<float> stored);

// Whether the text's first value is an object (the record readers also take the array form,
// which these files never use).
bool is_object_text(std::string_view text);

// Pretty JSON through a "json.tmp" sibling and a rename; every failure ignored.
void write_pref_file(const std::filesystem::path& path, std::string_view text);

namespace app_mode {
std::filesystem::path file_path();
// The mode file's mode; Dev when it is missing, unreadable or names no mode.
AppMode load(const std::filesystem::path& path);
// The process-wide mode the views read (Dev until set).
AppMode current();
void set_current(AppMode mode);
// Exchanges the process-wide mode, writes the mode file, and runs `on_change` (the caller's
// change topic and redraw) only when the mode changed.
void set(AppMode mode, const std::function<void()>& on_change);
// The same with the file written on the app's background executor (the newest write last).
void set(AppMode mode, const std::function<void()>& on_change, gui::App& app);
}  // namespace app_mode

namespace agent_ask {
std::filesystem::path file_path();
bool load(const std::filesystem::path& path);
void save(bool ask, const std::filesystem::path& path);
// The same on the app's background executor (the newest write last).
void save_soon(bool ask, const std::filesystem::path& path, gui::App& app);
}  // namespace agent_ask

// Open or closed flags of collapsible sections, by key; the keys belong to the views. A snapshot:
// the file itself has one store that every view reads and writes (state/keyed_file.h).
struct SectionFlags {
  std::optional<std::filesystem::path> path;
  std::map<std::string, bool> flags;

  std::optional<bool> get(std::string_view key) const;
};

namespace sections {
std::filesystem::path file_path();
}  // namespace sections

// One user-made view of the issues page; the state is the issues page's own record.
struct SavedIssueView {
  std::string id;
  std::string name;
  json::Value state;
  bool operator==(const SavedIssueView&) const = default;
};
JSON_TYPE(SavedIssueView);

// The saved issue views of one workspace key.
struct IssueViewsState {
  static constexpr std::uint32_t kVersion = 2;
  static constexpr std::size_t kMaxSaved = 50;
  static constexpr std::size_t kMaxIdBytes = 100;

  std::vector<SavedIssueView> saved;
  std::vector<std::pair<std::string, json::Value>> states;  // view id to state, built-in views too

  // Never fails: what cannot be used is skipped (see the reading rules in the .cpp).
  static IssueViewsState from_value(const json::Value& value);
  bool operator==(const IssueViewsState&) const = default;
};
JSON_TYPE(IssueViewsState);

// The keys of the built-in issue views.
bool is_builtin_issue_view(std::string_view id);

}  // namespace state
