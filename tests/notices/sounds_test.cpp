/*
 * Checks the rules that decide whether an alert makes a sound, which sound it is and which bytes
 * are played. Times of day are minutes after midnight, and the window's focus, the shown
 * conversations and the gate's clock are passed in as arguments, so the rule checks need no
 * waiting. Preferences are read from JSON text, narrowed to one cue per batch of alerts, and
 * turned into a built-in clip or a file from a folder. Within a test the preferences and the gate
 * carry over from line to line, so the order of the checks matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "state/notices/sounds.h"

using namespace sounds;
using namespace std::chrono_literals;

// Hours times 60 plus minutes: "8:05" is 8 * 60 + 5 = 485. The hour may have one digit but the
// minutes need two characters, and a plus sign can be one of them, so "22:+5" is 1325.
TEST(Sounds, ParseClock) {
  struct Case {
    const char* text;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"22:00", 1320}, {"8:05", 485}, {"+7:30", 450}, {"22:+5", 1325}, {"00:00", 0}, {"23:59", 1439},
      {"24:00", {}},   {"12:60", {}}, {"1200", {}},   {"123:00", {}},  {"1:5", {}},   {"-1:00", {}},
      {":30", {}},     {"a1:00", {}}, {"12:3a", {}},  {"+:30", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_clock(c.text), c.want) << c.text;
}

// The start is inside the range and the end is outside. A start later than the end wraps past
// midnight, equal ends make an empty range, and an unreadable time means no quiet hours.
TEST(Sounds, QuietHours) {
  struct Case {
    QuietHours quiet;
    int now;
    bool want;
  };
  const Case cases[] = {
      {{true, "22:00", "08:00"}, 23 * 60, true},   {{true, "22:00", "08:00"}, 7 * 60 + 59, true},
      {{true, "22:00", "08:00"}, 8 * 60, false},   {{true, "22:00", "08:00"}, 21 * 60 + 59, false},
      {{true, "09:00", "17:00"}, 9 * 60, true},    {{true, "09:00", "17:00"}, 17 * 60, false},
      {{true, "09:00", "09:00"}, 9 * 60, false},   {{false, "22:00", "08:00"}, 23 * 60, false},
      {{true, "bad", "08:00"}, 3 * 60, false},
  };
  for (const auto& c : cases) EXPECT_EQ(quiet_now(c.quiet, c.now), c.want) << c.quiet.start << "-" << c.quiet.end << " " << c.now;
}

TEST(Sounds, CueRule) {
  SoundPrefs p;
  const std::set<std::string> shown = {"c-shown"};
  const CueAlert on_screen{"c-shown", true}, elsewhere{"c-other", false};
  EXPECT_FALSE(cue_allowed(p, on_screen, 600, true, shown));  // not_on_screen, focused, shown
  EXPECT_TRUE(cue_allowed(p, on_screen, 600, false, shown));
  EXPECT_TRUE(cue_allowed(p, elsewhere, 600, true, shown));
  // Unfocused refuses every alert while the window has the focus, even one for a conversation that
  // is not shown.
  p.when = AlertWhen::Unfocused;
  EXPECT_FALSE(cue_allowed(p, elsewhere, 600, true, shown));
  p.when = AlertWhen::Always;
  EXPECT_TRUE(cue_allowed(p, on_screen, 600, true, shown));
  // Each kind has its own switch: the alert built with false follows `finished`, the one built
  // with true does not.
  p.finished.on = false;
  EXPECT_FALSE(cue_allowed(p, elsewhere, 600, true, shown));
  EXPECT_TRUE(cue_allowed(p, on_screen, 600, true, shown));
  p.quiet.on = true;  // 22:00 to 08:00
  EXPECT_FALSE(cue_allowed(p, on_screen, 23 * 60, true, shown));
  p.quiet.on = false;
  p.muted = true;
  EXPECT_FALSE(cue_allowed(p, on_screen, 600, true, shown));
}

TEST(Sounds, OneCuePerBatchAndTwoSecondsApart) {
  SoundPrefs p;
  p.when = AlertWhen::Always;
  CueGate gate;
  auto t0 = CueGate::Clock::time_point{} + 1000s;
  const std::vector<CueAlert> batch = {{"a", false}, {"b", true}};
  // Both kinds are in the batch; NeedsYou wins although it comes second.
  EXPECT_EQ(gate.pick(p, batch, 600, false, {}, t0), SoundCue::NeedsYou);
  EXPECT_EQ(gate.pick(p, {{"a", false}}, 600, false, {}, t0 + 1999ms), std::nullopt);
  // The two-second bound is inclusive and runs from the last cue given; the refused pick 1 ms
  // earlier did not restart it.
  EXPECT_EQ(gate.pick(p, {{"a", false}}, 600, false, {}, t0 + 2s), SoundCue::Finished);
  // Quiet hours hold the cue back and do not count as a cue.
  p.quiet.on = true;
  EXPECT_EQ(gate.pick(p, batch, 23 * 60, false, {}, t0 + 10s), std::nullopt);
  p.quiet.on = false;
  // Only 1 ms after the held batch, but more than 8 s after the last cue.
  EXPECT_EQ(gate.pick(p, batch, 23 * 60, false, {}, t0 + 10s + 1ms), SoundCue::NeedsYou);
}

TEST(Sounds, ReadsAndSanitisesTheFile) {
  // An empty object gives Chime at 0.6, while a missing one gives Knock.
  EXPECT_EQ(parse(R"({"needs_you": {}})").needs_you.sound, AlertSound::Chime);
  EXPECT_FLOAT_EQ(parse(R"({"needs_you": {}})").needs_you.volume, 0.6f);
  EXPECT_EQ(parse(R"({})").needs_you.sound, AlertSound::Knock);
  EXPECT_FLOAT_EQ(parse(R"({"finished": {"volume": 3}})").finished.volume, 1.f);
  EXPECT_FLOAT_EQ(parse(R"({"finished": {"volume": -1}})").finished.volume, 0.f);
  // Too large for a float, and not clamped to 1 as the 3 above is.
  EXPECT_FLOAT_EQ(parse(R"({"needs_you": {"volume": 1e300}})").needs_you.volume, 0.8f);
  // Only the unreadable start is replaced; the switch and the end are kept.
  EXPECT_EQ(parse(R"({"quiet": {"on": true, "start": "25:00", "end": "7:15"}})").quiet,
            (QuietHours{true, "22:00", "7:15"}));
  // Unlike an out-of-range volume, any of these discards the whole text for the defaults.
  for (const char* bad : {R"({"muted": 1})", R"({"when": "never"})", R"({"muted": true, "muted": false})",
                          R"({"finished": {"sound": "bell"}})", R"({"finished": {"custom": {"name": "x"}}})", "[]"}) {
    EXPECT_EQ(parse(bad), default_prefs()) << bad;
  }
  SoundPrefs p;
  p.muted = true;
  p.needs_you.custom = CustomSound{"ping.mp3", "needs-you.mp3"};
  p.needs_you.sound = AlertSound::Custom;
  EXPECT_EQ(parse(to_text(p)), p);
}

TEST(Sounds, CueDataAndBuiltInClips) {
  EXPECT_EQ(builtin_clip(AlertSound::Chime).size(), 66194u);
  EXPECT_EQ(builtin_clip(AlertSound::Pluck).size(), 52964u);
  EXPECT_EQ(builtin_clip(AlertSound::Drop).size(), 35324u);
  EXPECT_EQ(builtin_clip(AlertSound::Knock).size(), 39734u);
  EXPECT_EQ(builtin_clip(AlertSound::Knock).substr(0, 4), "RIFF");

  auto dir = std::filesystem::temp_directory_path() / ("corvex-sounds-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the bytes are on file before they
  // are read.
  std::ofstream(dir / "needs-you.wav") << "custom bytes";
  SoundPrefs p;
  p.needs_you.sound = AlertSound::Custom;
  EXPECT_EQ(cue_data(p, dir, SoundCue::NeedsYou), builtin_clip(AlertSound::Knock));  // no custom file set
  p.needs_you.custom = CustomSound{"mine.wav", "needs-you.wav"};
  // The second name is the one opened; no "mine.wav" exists in the folder.
  EXPECT_EQ(cue_data(p, dir, SoundCue::NeedsYou), "custom bytes");
  p.needs_you.custom = CustomSound{"x", "../outside.wav"};  // only an entry of the folder is read
  EXPECT_EQ(cue_data(p, dir, SoundCue::NeedsYou), builtin_clip(AlertSound::Knock));
  p.finished.sound = AlertSound::Drop;
  EXPECT_EQ(cue_data(p, dir, SoundCue::Finished), builtin_clip(AlertSound::Drop));
  std::filesystem::remove_all(dir);
}
