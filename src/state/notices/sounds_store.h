#pragma once
// The application's sound preferences as the settings page edits them: the `Sounds` global with
// its setters (each saves the file off the main thread). A second program on the same app id
// shares the file: the global looks at it every two seconds and takes what the other one wrote,
// so its mute and sounds hold here too. The user's own cue sound is checked and copied into
// `folder` by the sounds settings page.
//
//   auto& s = sounds::Sounds::global(app);
//   s.set_muted(true, app);
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "gui/app.h"
#include "state/newest_write.h"
#include "state/notices/sounds.h"

namespace sounds {

// Writes the file atomically; failures are dropped.
void save(const SoundPrefs& prefs, const std::filesystem::path& path);
// The custom sounds folder beside the preference file: "x.sounds" for "x.sounds.json".
std::filesystem::path folder_for(const std::filesystem::path& prefs_path);

enum class QuietEnd { Start, End };

class Sounds {
 public:
  static Sounds& global(gui::App& cx);
  // Where the preferences live (tests and the start-up code).
  static Sounds& install(gui::App& cx, std::filesystem::path path);
  // How often the file is looked at for another program's changes.
  static constexpr gui::Duration kFileLook = std::chrono::duration_cast<gui::Duration>(std::chrono::seconds(2));

  SoundPrefs prefs_snapshot() const { return prefs; }
  void set_when(AlertWhen when, gui::App& cx);
  void set_quiet_on(bool on, gui::App& cx);
  void set_muted(bool muted, gui::App& cx);
  void set_on(SoundCue cue, bool on, gui::App& cx);
  void set_sound(SoundCue cue, AlertSound sound, gui::App& cx);
  // `percent` from the slider; shown at once, stored and saved only when `commit` (the drag ended).
  void set_volume(SoundCue cue, float percent, bool commit, gui::App& cx);
  // Enter or focus loss in a time field; returns the text the field should show.
  std::string set_quiet_time(QuietEnd which, std::string_view text, gui::App& cx);

  SoundPrefs prefs;
  std::filesystem::path path;
  std::filesystem::path folder;
  std::optional<std::string> quiet_message;
  std::map<SoundCue, float> shown_volume;    // the slider's level while it is dragged, 0..1

 private:
  // What the file follower needs to know of this process's own writes.
  struct Follow {
    std::optional<std::filesystem::file_time_type> seen;  // main thread
    std::uint64_t changes = 0;                            // main thread: local changes so far
    std::atomic<int> writing{0};                          // saves queued or running
  };
  static gui::Task<void> follow_loop(gui::AsyncApp acx, std::weak_ptr<Follow> follow, std::filesystem::path path);
  static void follow_file(gui::App& cx, std::weak_ptr<Follow> follow, std::filesystem::path path);
  void take_file(std::string_view text, gui::App& cx);
  void changed(gui::App& cx, bool write);
  AlertSetting& setting(SoundCue cue) { return cue == SoundCue::NeedsYou ? prefs.needs_you : prefs.finished; }
  state::NewestWrite saves_;
  std::shared_ptr<Follow> follow_ = std::make_shared<Follow>();
};

}  // namespace sounds
