#pragma once
// The sidebar's own small files beside the session file: the hidden sidebar tabs (sidebar.json),
// the pinned conversations (pins.json) and the pinned studio items (dashboard-pins.json).
// They are read once when the sidebar is built; any failure reads as the defaults, and a file
// that exists but cannot be used is copied aside first, so the next write does not lose it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"

namespace json {
class Value;
}

namespace corvex::remote {
struct Host;
}

namespace state {
class ObjectWrites;
}

namespace sidebar {

struct SidebarPrefs {
  std::vector<std::string> hidden_tabs;  // "pulls", "running", "spaces" or "agents"; at most two
  bool operator==(const SidebarPrefs&) const = default;
};
JSON_TYPE(SidebarPrefs);

// Pinned ids per host key, in the order they were pinned; the map is written sorted by key.
struct ConversationPins {
  std::map<std::string, std::vector<std::string>> hosts;
  bool operator==(const ConversationPins&) const = default;
};
JSON_TYPE(ConversationPins);

inline constexpr std::size_t kMaxHiddenTabs = 2;

std::filesystem::path sidebar_json_path();
std::filesystem::path pins_path();
std::filesystem::path dashboard_pins_path();

// One of the four tab names a user may hide.
bool hideable_tab(std::string_view name);

// What was read, and whether a file was there that could not be used (the first write keeps it
// aside as "{file}.damaged" before replacing it).
template <class T>
struct Loaded {
  T record;
  bool damaged = false;
};

Loaded<SidebarPrefs> load_prefs(const std::filesystem::path& path);
Loaded<ConversationPins> load_pins(const std::filesystem::path& path);

// Hides a shown tab or shows a hidden one; false (nothing changed) when a third tab would be
// hidden or the name is not hideable.
bool toggle_hidden_tab(SidebarPrefs& prefs, std::string_view tab);
// Unpins the id when the host's list holds it (every copy; an emptied list stays, and the file
// leaves it out), otherwise pins it at the end.
void toggle_pin(ConversationPins& pins, const std::string& host_key, const std::string& id);
// The host's id, else its first address, else "".
std::string pin_host_key(const corvex::remote::Host& host);

std::string prefs_text(const SidebarPrefs& prefs);
std::string pins_text(const ConversationPins& pins);

// Orders the background writes of one file: a write that lost the race to a newer one is
// skipped, so the file always ends with the newest text. Shared with the jobs that write it. Each
// write lays only what this process changed over the file as another process may have left it.
class FileWriter {
 public:
  // The text written for a merged object, none when it is no record of the file's kind.
  using Shape = std::function<std::optional<std::string>(const json::Value& merged)>;
  // Takes the file as it is now as what this process read at its start.
  FileWriter(std::filesystem::path path, Shape shape);
  ~FileWriter();
  const std::filesystem::path& path() const { return path_; }
  // A generation number for the next write; taken on the main thread.
  std::uint64_t next_generation() { return ++issued_; }
  // Writes the object text unless a newer generation was written already. Any thread.
  void write(std::uint64_t generation, const std::string& text);

 private:
  std::filesystem::path path_;
  std::uint64_t issued_ = 0;
  std::mutex mutex_;
  std::uint64_t written_ = 0;
  std::unique_ptr<state::ObjectWrites> writes_;
  Shape shape_;
};

// The shapes of sidebar.json and of the two pin files.
std::optional<std::string> prefs_shape(const json::Value& merged);
std::optional<std::string> pins_shape(const json::Value& merged);

}  // namespace sidebar
