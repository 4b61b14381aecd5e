#pragma once
// Which blocks of the context panel's details and which library groups are unfolded, kept in
// "{app id}.details.json" beside the session file. Read once when the panel is made; written whole
// after every toggle.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"

namespace gui {
class App;
}

namespace details_prefs {

enum class DetailsSection : std::uint8_t { Summary = 0, Steps, InProgress, Todo, Done, Files, Quote };

struct DetailsPrefs {
  bool summary_open = true;
  bool steps_open = true;
  bool in_progress_open = true;
  bool todo_open = true;
  bool done_open = false;
  bool files_open = true;
  bool quote_open = false;
  std::vector<std::string> library_closed;  // kind words of folded library groups, in insertion order

  bool is_open(DetailsSection section) const;
  // Flips one flag.
  void flip(DetailsSection section);
  bool library_group_closed(std::string_view kind) const;
  bool operator==(const DetailsPrefs&) const = default;
};
JSON_TYPE(DetailsPrefs);

// The session file's path with "json" replaced by "details.json"; computed on every call.
std::filesystem::path path();
// Defaults for a missing, unreadable or malformed file (a wrong type or a repeated key included).
DetailsPrefs load(const std::filesystem::path& path);
// Pretty JSON written atomically, only this process's changes laid over the file as another
// process of the program may have left it; failures are silent.
void save(const DetailsPrefs& prefs, const std::filesystem::path& path);
// The same on the background executor; the newest of them is what the file ends with.
void save_soon(const DetailsPrefs& prefs, const std::filesystem::path& path, gui::App& app);
// Removes the first element equal to `key`, else appends it.
void toggle_key(std::vector<std::string>& list, std::string_view key);

}  // namespace details_prefs
