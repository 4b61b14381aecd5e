#pragma once
// Shortcuts: chord texts, the embedded command registry, the user's key overrides and the key
// bindings that run registry commands.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/action.h"
#include "json/fwd.h"
#include "base/state_files.h"

namespace gui {
class App;
class KeyBinding;
}

namespace corvex {
// Runs a registry command by id; the application root handles it.
struct RunCommand : gui::ActionOf<RunCommand> {
  static constexpr std::string_view kName = "corvex::RunCommand";
  std::string id;
  RunCommand() = default;
  explicit RunCommand(std::string i) : id(std::move(i)) {}
  bool operator==(const RunCommand&) const = default;
};
}  // namespace corvex

namespace keymap {

using state::state_path;

// ---- chords

struct Stroke {
  std::string key;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;
  bool operator==(const Stroke&) const = default;
};

std::optional<Stroke> parse_keystroke(std::string_view text, bool linux_style);
std::optional<std::vector<Stroke>> parse_strokes(const std::vector<std::string_view>& texts, bool linux_style);
std::optional<std::vector<Stroke>> parse_chord(std::string_view text, bool linux_style);
std::string stroke_text(const Stroke& s);
std::string chord_text(const std::vector<Stroke>& strokes);
std::string stroke_binding_text(const Stroke& s, bool linux_style);
std::optional<std::string> binding_text(std::string_view chord, bool linux_style);
std::string glyph_text(const Stroke& s, bool linux_style);
std::string key_display(std::string_view key);
std::string display_chord(std::string_view chord, bool linux_style);
std::string normalize_key(std::string_view lower_key);
std::optional<Stroke> stroke_from_event(std::string_view key, std::optional<std::string_view> key_char, bool ctrl,
                                        bool alt, bool shift, bool platform);
bool chords_collide(std::string_view a, std::string_view b);
bool is_terminal_control_chord(std::string_view chord, bool linux_style);
// Shown on the shortcuts page for a terminal control chord.
inline constexpr std::string_view kTerminalKeyWarning =
    "A terminal program uses this key: while a terminal has focus it keeps it.";

// ---- registry and overrides

struct CommandSpec {
  std::string id;
  std::string title;
  std::string group;
  std::string icon;
  std::vector<std::string> keys;
  std::string context;
  std::vector<std::string> clients;
  bool palette = true;
};
JSON_TYPE(CommandSpec);

struct Registry {
  std::vector<CommandSpec> commands;
};
JSON_TYPE(Registry);

struct CommandRow {
  std::string id;
  std::vector<std::string> keys;
  std::string context;
};

using Overrides = std::map<std::string, std::vector<std::string>>;
using EffectiveChords = std::map<std::string, std::vector<std::string>>;

struct ChordConflict {
  std::string chord;
  std::string first;
  std::string second;
  bool operator==(const ChordConflict&) const = default;
};

enum class AssignPolicy { Refuse, Swap, Unbind };

// Parses a registry text; any error gives no commands.
Registry parse_registry(std::string_view text);
// The embedded registry's desktop commands, in registry order.
std::vector<CommandSpec> registry_commands();
std::vector<CommandRow> command_rows_of(const std::vector<CommandSpec>& commands);

// Start-up: reads "{app id}.keys.json" and keeps the merged overrides.
void init(std::string_view app_id);
// The same with an explicit file (tests, and the shell when it already knows the path).
void init_at(const std::filesystem::path& keys_file);
// Keeps the overrides of `file_overrides` that name a desktop row, their chords canonical.
Overrides merge_overrides(const std::vector<CommandRow>& rows, const Overrides& file_overrides);
Overrides overrides();
EffectiveChords command_rows(const std::vector<CommandRow>& rows, const Overrides& overrides, bool linux_style);
EffectiveChords load_registry();
std::vector<ChordConflict> find_conflicts(const std::vector<CommandRow>& rows, const EffectiveChords& effective);
std::pair<Overrides, std::vector<std::string>> assign_chord(const std::vector<CommandRow>& rows,
                                                            const Overrides& overrides, bool linux_style,
                                                            std::string_view command_id, std::string_view chord,
                                                            AssignPolicy policy);
Overrides overrides_without(const Overrides& overrides, std::optional<std::string_view> command_id);
// Makes `overrides` the keymap's (what overrides() gives from now on) and writes the keys file
// off the main thread: only the ids whose overrides changed in this process replace the file's,
// so a second process's edits of other ids stay.
void save_overrides(const Overrides& overrides, gui::App& app);
// The overrides file's text: pretty JSON, ids sorted.
std::string key_file_text(const Overrides& overrides);
// Forgets the overrides and the file, as a new process starts (tests: the keymap is the
// process's, not an application's).
void reset_for_tests();

// ---- bindings

inline constexpr std::string_view kWindowContext =
    "CorvexWindow && !Input && !RichField && !Terminal && !Dialog && !PopupMenu";

// The bindings of every desktop command's effective chords: plain-key chords in the window
// context, chords with ctrl, alt or super everywhere (a deeper context, such as the terminal's
// own ctrl-w, still wins over them).
std::vector<gui::KeyBinding> registry_bindings(const std::vector<CommandSpec>& commands,
                                               const EffectiveChords& effective);
// Registers the action and adds the bindings to the application's keymap.
void install_bindings(gui::App& app);
// After new overrides were saved: takes every registry binding and the terminal's zoom bindings
// out of the keymap, keeps the rest, and installs the registry's bindings again. The terminal
// view binds its own keys again afterwards.
void reinstall_bindings(gui::App& app);

}  // namespace keymap
