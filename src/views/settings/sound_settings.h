#pragma once
// The sounds and notifications page of the settings: which events raise a card in the window or a
// desktop notification, the two alert sounds (built-in or the user's own file, with volume and a
// preview), and when sounds play (always, unfocused, not on screen; mute; quiet hours). Nothing
// goes to the hub: each change is written into the `Sounds` or `Notifications` global and its
// file is saved at once, so the next alert already follows it.
//
//   auto page = sound_settings::SoundSettings::make(cx);   // drawn by the app settings page
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "kit/controls.h"
#include "state/notices/sounds.h"
#include "state/notices/sounds_store.h"
#include "views/ui/icons.h"

namespace kit {
class TextEditor;
class PopupMenu;
}  // namespace kit
namespace notifications {
struct NotifyPrefs;
}

namespace sound_settings {

class SoundSettings;
using Ctx = gui::Context<SoundSettings>;

// The sound menu's trigger: the icon, the label and a chevron, filled with "hover" while its menu
// is open; it writes its bounds into `anchor` on every frame (the menu opens under it). The
// caller gives it its width and its click.
gui::Div menu_button(gui::SharedString id, gui::AnyElement icon, gui::SharedString label, bool open, ui::BoundsCell anchor);
// A quiet-hours field's text input with the placeholder "HH:MM", holding `initial` as it stands.
gui::Entity<kit::TextEditor> time_input(const std::string& initial, gui::App& cx);
// The 76 × 32 px box around one quiet-hours field; its border turns "danger" with the error.
gui::AnyElement time_field(gui::SharedString id, gui::Entity<kit::TextEditor> input, bool error);

class SoundSettings {
 public:
  static gui::Entity<SoundSettings> make(gui::App& cx);

  gui::AnyElement render(gui::Window& window, Ctx& cx);
  std::vector<gui::AnyElement> alert_rows(sounds::SoundCue cue, const std::string& title, const std::string& description,
                                          Ctx& cx);

  void toggle_sound_menu(sounds::SoundCue cue, gui::Window& window, Ctx& cx);
  void preview(sounds::SoundCue cue, Ctx& cx);
  void choose_file(sounds::SoundCue cue, Ctx& cx);
  void set_alert_on(sounds::SoundCue cue, bool on, Ctx& cx);
  void choose_sound(sounds::SoundCue cue, sounds::AlertSound sound, Ctx& cx);
  void volume_changed(sounds::SoundCue cue, const kit::SliderEvent& event, Ctx& cx);
  void cards_changed(const kit::SliderEvent& event, Ctx& cx);
  void commit_quiet_time(sounds::QuietEnd which, Ctx& cx);
  void set_quiet_on(bool on, gui::Window& window, Ctx& cx);
  // The answer of the file dialog: the first path is checked off the main thread.
  void file_chosen(sounds::SoundCue cue, std::optional<std::filesystem::path> path, Ctx& cx);

  struct OpenMenu {
    sounds::SoundCue cue;
    gui::Entity<kit::PopupMenu> menu;
    gui::Subscription dismissed;
  };

  std::array<std::optional<std::string>, 2> alert_errors;
  std::optional<std::string> quiet_error;
  std::optional<OpenMenu> open_menu;
  std::array<float, 2> volume_sliders{};  // 0..100, as the sliders show them
  float cards_slider = 3;
  std::array<ui::BoundsCell, 2> menu_anchors;
  std::optional<gui::Entity<kit::TextEditor>> quiet_start, quiet_end;
  std::array<float, 2> live_volume{};  // 0..1, what the Volume rows show
  std::optional<sounds::SoundCue> choosing;
  // Where a preview goes: the sound player, or a test's recorder.
  std::function<void(std::string bytes, float volume)> play;

 private:
  gui::AnyElement notifications_section(Ctx& cx);
  gui::AnyElement when_section(const sounds::SoundPrefs& prefs, Ctx& cx);
  gui::AnyElement notify_switch(gui::SharedString id, bool on, bool notifications::NotifyPrefs::*flag, Ctx& cx);

  std::optional<gui::Instant> closed_by_press_;  // when a menu last closed without a choice
  std::array<int, 2> restoring_{};               // stored times the page is putting back into the fields
  std::vector<gui::Subscription> subscriptions_;
};

}  // namespace sound_settings
