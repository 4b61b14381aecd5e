/*
 * Reads and writes the sound preferences as JSON, decides whether an alert may sound, and supplies
 * the bytes to play. load passes the file's text to parse, which ends in sanitise, so what it
 * returns has finite volumes from 0 to 1 and times that parse_clock accepts. CueGate::pick runs a
 * batch of alerts through cue_allowed and names one cue, and cue_data turns a cue into a custom
 * file's content or a clip made by synth. Besides those clips, which are built once, the time of
 * the last cue is the only state kept between calls.
 */
#include "state/notices/sounds.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "json/json.h"
#include "json/value.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"

namespace sounds {
namespace {

// Both word lists are indexed by enum value, for reading as well as writing, so their order must
// match AlertSound and AlertWhen in the header. Changing a word makes files that hold the old one
// invalid.
constexpr std::string_view kSoundWords[] = {"chime", "pluck", "drop", "knock", "custom"};
constexpr std::string_view kWhenWords[] = {"always", "unfocused", "not_on_screen"};

template <class E, std::size_t N>
std::optional<E> from_word(const std::string_view (&words)[N], std::string_view w) {
  for (std::size_t i = 0; i < N; ++i)
    if (words[i] == w) return static_cast<E>(i);
  return std::nullopt;
}

// Thrown by the readers below and caught in parse, where it discards everything read so far.
struct Bad {};

// Reads one member object by the rules of the file; throws Bad for anything the file may not hold.
void no_twice(const json::Value& object) {
  // A repeated key makes the file invalid even when the key is one the readers would ignore.
  std::set<std::string> seen;
  for (const auto& m : object.as_object())
    if (!seen.insert(m.key).second) throw Bad{};
}

bool read_bool(const json::Value& v) {
  if (!v.is_bool()) throw Bad{};
  return v.as_bool();
}
std::string read_string(const json::Value& v) {
  if (!v.is_string()) throw Bad{};
  return v.as_string();
}

AlertSetting read_setting(const json::Value& v) {
  if (!v.is_object()) throw Bad{};
  no_twice(v);
  // These defaults serve both cues once their object is present: a "needs_you" object without
  // "volume" gets 0.6, not the 0.8 it has when the whole object is absent.
  AlertSetting s;  // the in-object defaults: on, chime, 0.6, no custom sound
  for (const auto& m : v.as_object()) {
    if (m.key == "on") s.on = read_bool(m.value);
    else if (m.key == "sound") {
      auto sound = from_word<AlertSound>(kSoundWords, read_string(m.value));
      if (!sound) throw Bad{};
      s.sound = *sound;
    } else if (m.key == "volume") {
      if (!m.value.is_number()) throw Bad{};
      s.volume = static_cast<float>(m.value.get_double().value_or(0));
    } else if (m.key == "custom") {
      // to_text writes null when there is no custom sound, so null has to be accepted here.
      if (m.value.is_null()) continue;
      if (!m.value.is_object()) throw Bad{};
      const auto* name = m.value.find("name");
      const auto* file = m.value.find("file");
      if (!name || !file) throw Bad{};
      s.custom = CustomSound{read_string(*name), read_string(*file)};
    }
  }
  return s;
}

void sanitise(SoundPrefs& p) {
  for (auto [setting, fallback] : {std::pair{&p.finished, 0.6f}, std::pair{&p.needs_you, 0.8f}}) {
    // Finiteness is tested first because clamp would let NaN through. A volume of 1.7 becomes 1,
    // while one that is not finite gets the cue's own default.
    setting->volume = std::isfinite(setting->volume) ? std::clamp(setting->volume, 0.f, 1.f) : fallback;
  }
  // Start and end are repaired separately: "25:00" as the start becomes "22:00" and leaves a valid
  // end alone.
  if (!parse_clock(p.quiet.start)) p.quiet.start = "22:00";
  if (!parse_clock(p.quiet.end)) p.quiet.end = "08:00";
}

// Has no overflow check of its own; parse_clock passes at most two characters, so the value stays
// below 100.
std::optional<int> read_part(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

void write_setting(json::Writer& w, const AlertSetting& s) {
  w.begin_object();
  w.key("on").boolean(s.on);
  w.key("sound").string(kSoundWords[static_cast<int>(s.sound)]);
  w.key("volume").number(s.volume);
  w.key("custom");
  if (s.custom) w.begin_object().key("name").string(s.custom->name).key("file").string(s.custom->file).end_object();
  else w.null();
  w.end_object();
}

// A short decaying tone pair; the sample counts give the clip lengths the settings page lists.
std::string synth(std::size_t samples, double f1, double f2, double decay) {
  const std::uint32_t rate = 44100, data = static_cast<std::uint32_t>(samples * 2);
  std::string out;
  // Both helpers write the low byte first, as RIFF requires, whatever the byte order of the
  // machine.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
  auto u16 = [&](std::uint16_t v) { out += static_cast<char>(v & 0xff); out += static_cast<char>(v >> 8); };
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes: the header takes 44, so 36 plus the data. For 33075
  // samples the data is 66150 bytes and this field 66186.
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  for (std::size_t i = 0; i < samples; ++i) {
    double t = static_cast<double>(i) / rate;
    // The attack rises from 0 to full over the first 2.5 ms, so the tone does not start with a
    // click; the exponential then fades it.
    double env = std::exp(-t * decay) * std::min(1.0, t * 400.0);
    double v = env * (0.6 * std::sin(2 * std::numbers::pi * f1 * t) + 0.3 * std::sin(2 * std::numbers::pi * f2 * t));
    // The two sines add up to at most 0.9, and 0.8 of that is 0.72, so the sample fits 16 bits
    // without clamping.
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 0.8 * 32767))));
  }
  return out;
}

}  // namespace

SoundPrefs default_prefs() { return SoundPrefs{}; }

std::filesystem::path file_path() { return state::pref_path("sounds.json"); }

SoundPrefs parse(std::string_view text) {
  SoundPrefs p;
  try {
    auto v = json::parse(text);
    if (!v || !v->is_object()) throw Bad{};
    no_twice(*v);
    for (const auto& m : v->as_object()) {
      if (m.key == "finished") p.finished = read_setting(m.value);
      else if (m.key == "needs_you") p.needs_you = read_setting(m.value);
      else if (m.key == "when") {
        auto when = from_word<AlertWhen>(kWhenWords, read_string(m.value));
        if (!when) throw Bad{};
        p.when = *when;
      } else if (m.key == "muted") p.muted = read_bool(m.value);
      else if (m.key == "quiet") {
        if (!m.value.is_object()) throw Bad{};
        no_twice(m.value);
        for (const auto& q : m.value.as_object()) {
          if (q.key == "on") p.quiet.on = read_bool(q.value);
          else if (q.key == "start") p.quiet.start = read_string(q.value);
          else if (q.key == "end") p.quiet.end = read_string(q.value);
        }
      }
    }
  } catch (const Bad&) {
    // One bad value resets all the preferences, including members already read correctly. Unknown
    // keys are skipped and do not lead here.
    p = default_prefs();
  }
  sanitise(p);
  return p;
}

SoundPrefs load(const std::filesystem::path& path) {
  auto file = state::read_file(path);
  SoundPrefs prefs = file.status == state::ReadStatus::Ok ? parse(file.text) : default_prefs();
  // Takes the text rebuilt from the parsed prefs, not the raw file, and does so even when the file
  // could not be read and the defaults are in use.
  state::object_file::seen_text(path, to_text(prefs));
  return prefs;
}

std::string to_text(const SoundPrefs& p) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("finished");
  write_setting(w, p.finished);
  w.key("needs_you");
  write_setting(w, p.needs_you);
  w.key("when").string(kWhenWords[static_cast<int>(p.when)]);
  w.key("muted").boolean(p.muted);
  w.key("quiet").begin_object().key("on").boolean(p.quiet.on).key("start").string(p.quiet.start).key("end").string(p.quiet.end).end_object();
  w.end_object();
  return w.take();
}

// "9:30" gives 570 and "22:00" gives 1320. The hour may have one or two characters but the minutes
// need exactly two, so "9:5" is refused.
std::optional<int> parse_clock(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view h = text.substr(0, colon), m = text.substr(colon + 1);
  if (h.empty() || h.size() > 2 || m.size() != 2) return std::nullopt;
  auto hours = read_part(h), minutes = read_part(m);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  return *hours * 60 + *minutes;
}

bool quiet_now(const QuietHours& q, int now) {
  if (!q.on) return false;
  auto start = parse_clock(q.start), end = parse_clock(q.end);
  // Equal times mean no quiet period at all, not a whole day of it.
  if (!start || !end || *start == *end) return false;
  if (*start < *end) return *start <= now && now < *end;
  // The period runs past midnight. With 22:00 to 08:00, that is 1320 to 480, minute 1410 is quiet
  // and so is 479, but 480 is not: the end is exclusive.
  return now >= *start || now < *end;
}

bool cue_allowed(const SoundPrefs& p, const CueAlert& alert, int minute, bool focused, const std::set<std::string>& shown) {
  if (p.muted) return false;
  if (!p.cue(alert.needs_you ? SoundCue::NeedsYou : SoundCue::Finished).on) return false;
  if (quiet_now(p.quiet, minute)) return false;
  switch (p.when) {
    case AlertWhen::Always: return true;
    case AlertWhen::Unfocused: return !focused;
    // Stays silent only when the window has focus and this alert is among those shown; an
    // unfocused window sounds even for a shown alert.
    case AlertWhen::NotOnScreen: return !focused || !shown.count(alert.id);
  }
  return true;
}

std::optional<SoundCue> CueGate::pick(const SoundPrefs& prefs, const std::vector<CueAlert>& alerts, int minute, bool focused,
                                      const std::set<std::string>& shown, Clock::time_point now) {
  bool any = false, needs_you = false;
  for (const auto& a : alerts) {
    if (!cue_allowed(prefs, a, minute, focused, shown)) continue;
    any = true;
    // One allowed alert that needs the user decides the cue for the whole batch; alerts that were
    // not allowed have no say.
    needs_you = needs_you || a.needs_you;
  }
  if (!any) return std::nullopt;
  // The cast drops fractions, so 1.9 seconds counts as 1 and is refused, while 2.0 passes. A
  // refused batch is not kept for later and does not move last_cue_, so steady alerts cannot hold
  // the gate shut.
  if (last_cue_ && std::chrono::duration_cast<std::chrono::seconds>(now - *last_cue_).count() <= 1) return std::nullopt;
  last_cue_ = now;
  return needs_you ? SoundCue::NeedsYou : SoundCue::Finished;
}

int local_minute_of_day(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  // Falls back to midnight when the time cannot be converted.
  if (!localtime_r(&secs, &local)) return 0;
  return local.tm_hour * 60 + local.tm_min;
}

const std::string& builtin_clip(AlertSound sound) {
  // All four are built on the first call, whichever is asked for, and live until the program ends,
  // so the returned reference may be kept. At 44,100 samples a second they last 0.75, 0.6, 0.4 and
  // 0.45 seconds.
  static const std::string chime = synth(33075, 880, 1320, 5);
  static const std::string pluck = synth(26460, 660, 990, 9);
  static const std::string drop = synth(17640, 520, 390, 10);
  static const std::string knock = synth(19845, 220, 180, 14);
  switch (sound) {
    case AlertSound::Pluck: return pluck;
    case AlertSound::Drop: return drop;
    case AlertSound::Knock: return knock;
    default: return chime;
  }
}

std::string cue_data(const SoundPrefs& prefs, const std::filesystem::path& folder, SoundCue cue) {
  const AlertSetting& s = prefs.cue(cue);
  // The copy's name is one entry of the folder; anything else in the file is not read.
  bool plain_name = s.custom && !s.custom->file.empty() && s.custom->file != "." && s.custom->file != ".." &&
                    s.custom->file.find('/') == std::string::npos && s.custom->file.find('\0') == std::string::npos;
  if (s.sound == AlertSound::Custom && plain_name) {
    auto file = state::read_file(folder / s.custom->file);
    if (file.status == state::ReadStatus::Ok) return file.text;
  }
  if (s.sound == AlertSound::Custom) return builtin_clip(cue == SoundCue::NeedsYou ? AlertSound::Knock : AlertSound::Chime);
  return builtin_clip(s.sound);
}

}  // namespace sounds
