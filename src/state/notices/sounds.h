#pragma once
// Sound cue preferences and the rule that decides whether a cue may sound: mute, per-cue switch,
// quiet hours and window focus; one cue per batch of alerts, at most one every two seconds.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sounds {

enum class SoundCue { Finished, NeedsYou };
enum class AlertSound { Chime, Pluck, Drop, Knock, Custom };
enum class AlertWhen { Always, Unfocused, NotOnScreen };

struct CustomSound {
  std::string name;
  std::string file;
  bool operator==(const CustomSound&) const = default;
};

struct AlertSetting {
  bool on = true;
  AlertSound sound = AlertSound::Chime;
  float volume = 0.6f;
  std::optional<CustomSound> custom;
  bool operator==(const AlertSetting&) const = default;
};

struct QuietHours {
  bool on = false;
  std::string start = "22:00";
  std::string end = "08:00";
  bool operator==(const QuietHours&) const = default;
};

struct SoundPrefs {
  AlertSetting finished{true, AlertSound::Chime, 0.6f, std::nullopt};
  AlertSetting needs_you{true, AlertSound::Knock, 0.8f, std::nullopt};
  AlertWhen when = AlertWhen::NotOnScreen;
  bool muted = false;
  QuietHours quiet;
  bool operator==(const SoundPrefs&) const = default;

  const AlertSetting& cue(SoundCue c) const { return c == SoundCue::NeedsYou ? needs_you : finished; }
};

SoundPrefs default_prefs();
std::filesystem::path file_path();
// An unreadable or invalid file gives the defaults; volumes and times are sanitised either way.
SoundPrefs parse(std::string_view text);
SoundPrefs load(const std::filesystem::path& path);
std::string to_text(const SoundPrefs& prefs);

// Minutes after midnight of "H:MM" or "HH:MM" (each part may carry one leading "+").
std::optional<int> parse_clock(std::string_view text);
bool quiet_now(const QuietHours& quiet, int minute_of_day);

struct CueAlert {
  std::string id;
  bool needs_you = false;
};
bool cue_allowed(const SoundPrefs& prefs, const CueAlert& alert, int minute_of_day, bool window_focused,
                 const std::set<std::string>& shown);

// Picks the one cue for a batch of new alerts, or none; keeps cues two whole seconds apart.
class CueGate {
 public:
  using Clock = std::chrono::steady_clock;
  std::optional<SoundCue> pick(const SoundPrefs& prefs, const std::vector<CueAlert>& alerts, int minute_of_day,
                               bool window_focused, const std::set<std::string>& shown, Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_cue_;
};

// The local minute of the day of a wall-clock time.
int local_minute_of_day(std::chrono::system_clock::time_point t);

// A built-in clip as a RIFF WAVE file: 16-bit PCM, one channel, 44,100 samples a second.
const std::string& builtin_clip(AlertSound sound);
// The bytes a cue plays: its custom file from `folder` when it has one and it reads, else its clip.
std::string cue_data(const SoundPrefs& prefs, const std::filesystem::path& folder, SoundCue cue);

}  // namespace sounds
