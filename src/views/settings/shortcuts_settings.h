#pragma once
// The keyboard shortcuts page: every desktop command of the registry under its group with the
// chords that run it now, a search, and the recorder that gives a command a new chord (one stroke
// with modifiers, a bare key, or two keys in a row). The page keeps no copy of the overrides: it
// reads the keymap's and hands it each change, which the keymap writes to keys.json; the bindings
// are reinstalled at once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "state/keymap.h"

namespace kit {
class TextEditor;
}

namespace shortcuts_settings {

// The delay after a bare first stroke before it is taken as the whole chord.
inline constexpr gui::Duration kSecondStroke = std::chrono::milliseconds(900);

struct PendingConflict {
  std::string command;
  std::string chord;
  std::vector<std::string> clashes;
};

// The notice over the list: "{} and {} share {}{}." for the first of the conflicts; none without.
std::optional<std::string> conflict_notice(const std::vector<keymap::ChordConflict>& conflicts,
                                           const std::vector<keymap::CommandSpec>& commands);

class ShortcutsSettings {
 public:
  static gui::Entity<ShortcutsSettings> make(gui::App& cx);
  ShortcutsSettings(gui::Entity<kit::TextEditor> search, gui::FocusHandle focus);

  gui::AnyElement render(gui::Window& window, gui::Context<ShortcutsSettings>& cx);

  void apply_overrides(keymap::Overrides map, gui::Context<ShortcutsSettings>& cx);
  void toggle_recording(const std::string& id, gui::Window& window, gui::Context<ShortcutsSettings>& cx);
  // Ends a recording without a chord (Escape, or the focus went elsewhere).
  void stop_recording(gui::Context<ShortcutsSettings>& cx);
  void on_key_down(const gui::KeyDownEvent& event, gui::Window& window, gui::Context<ShortcutsSettings>& cx);
  void commit_chord(std::vector<keymap::Stroke> strokes, gui::Context<ShortcutsSettings>& cx);
  void resolve_conflict(keymap::AssignPolicy policy, gui::Context<ShortcutsSettings>& cx);
  std::string command_title(const std::string& id) const;

  std::vector<keymap::CommandSpec> commands;
  std::optional<std::string> recording;
  std::optional<keymap::Stroke> pending_stroke;
  std::optional<PendingConflict> pending_conflict;
  gui::Entity<kit::TextEditor> search;
  gui::FocusHandle focus_handle;
  std::uint32_t generation = 0;

 private:
  gui::AnyElement command_row(const keymap::CommandSpec& command, const std::vector<std::string>& chords, bool overridden,
                              bool last, gui::Context<ShortcutsSettings>& cx);
  void stroke_timeout(std::uint32_t at, gui::Context<ShortcutsSettings>& cx);

  std::vector<keymap::CommandRow> rows_;
  gui::Subscription search_subscription_;
};

}  // namespace shortcuts_settings
