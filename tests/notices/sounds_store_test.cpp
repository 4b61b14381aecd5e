// The sound preferences as the settings page changes them: the import of a custom cue sound into
// its folder and the setters, which save the file off the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/test_platform.h"
#include "state/notices/sounds_store.h"
#include "state/state_files.h"

namespace {

namespace fs = std::filesystem;
using sounds::SoundCue;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("corvex-sounds-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

void write(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

TEST(SoundsImport, ReplacesTheCuesOtherCopiesAndRefusesWhatCannotPlay) {
  TempDir dir;
  fs::path folder = dir.path / "app.sounds";
  fs::create_directories(folder);
  write(folder / "needs-you.wav", "old");
  write(folder / "needs-you-old.ogg", "older");
  write(folder / "finished.wav", "keep");
  write(dir.path / "Bell.MP3", "ID3 bell");
  auto done = sounds::import_custom(folder, dir.path / "Bell.MP3", SoundCue::NeedsYou);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(done->name, "Bell.MP3");
  EXPECT_EQ(done->file, "needs-you.mp3");
  EXPECT_FALSE(fs::exists(folder / "needs-you.wav"));
  EXPECT_FALSE(fs::exists(folder / "needs-you-old.ogg"));
  EXPECT_TRUE(fs::exists(folder / "finished.wav"));
  EXPECT_EQ(state::read_file(folder / "needs-you.mp3").text, "ID3 bell");

  // An extension that is not a plain word is not taken into a file name.
  write(dir.path / "clip.w$v", "RIFF");
  EXPECT_EQ(sounds::import_custom(folder, dir.path / "clip.w$v", SoundCue::Finished)->file, "finished.wav");
  write(dir.path / "big.wav", std::string(sounds::kMaxCustomBytes + 1, 'x'));
  EXPECT_FALSE(sounds::import_custom(folder, dir.path / "big.wav", SoundCue::Finished));
  EXPECT_FALSE(sounds::import_custom(folder, dir.path / "missing.wav", SoundCue::Finished));
  EXPECT_EQ(state::read_file(folder / "finished.wav").text, "RIFF");  // a failed import changes nothing
}

TEST(SoundsSetters, SaveOffTheMainThreadAndKeepBadTimesOut) {
  TempDir dir;
  gui::TestApp t;
  auto& s = sounds::Sounds::install(t.app(), dir.path / "app.sounds.json");
  EXPECT_EQ(s.folder, dir.path / "app.sounds");

  EXPECT_EQ(s.set_quiet_time(sounds::QuietEnd::Start, "25:99", t.app()), "22:00");
  EXPECT_EQ(s.quiet_message, std::optional<std::string>("Type a time as HH:MM, 22:00 say."));
  EXPECT_EQ(s.set_quiet_time(sounds::QuietEnd::Start, " 7:30 ", t.app()), "7:30");
  EXPECT_FALSE(s.quiet_message);

  s.set_volume(SoundCue::Finished, 250, false, t.app());
  EXPECT_EQ(s.shown_volume[SoundCue::Finished], 1.0f);
  EXPECT_EQ(s.prefs.finished.volume, 0.6f);  // only the end of a drag is stored
  s.set_volume(SoundCue::Finished, 35, true, t.app());
  s.set_muted(true, t.app());
  t.run_until_parked();
  auto saved = sounds::load(s.path);
  EXPECT_TRUE(saved.muted);
  EXPECT_FLOAT_EQ(saved.finished.volume, 0.35f);
  EXPECT_EQ(saved.quiet.start, "7:30");

  s.use_custom_file(SoundCue::NeedsYou, std::string("That file is not a sound."), t.app());
  EXPECT_EQ(s.messages[SoundCue::NeedsYou], "That file is not a sound.");
  write(dir.path / "Bell.ogg", "OggS");
  s.use_custom_file(SoundCue::NeedsYou, dir.path / "Bell.ogg", t.app());
  t.run_until_parked();
  EXPECT_FALSE(s.messages.count(SoundCue::NeedsYou));
  EXPECT_EQ(s.prefs.needs_you.sound, sounds::AlertSound::Custom);
  EXPECT_EQ(sounds::cue_data(s.prefs, s.folder, SoundCue::NeedsYou), "OggS");
  EXPECT_EQ(sounds::load(s.path).needs_you.custom, (sounds::CustomSound{"Bell.ogg", "needs-you.ogg"}));
  s.use_custom_file(SoundCue::Finished, dir.path / "gone.wav", t.app());
  t.run_until_parked();
  EXPECT_FALSE(s.messages[SoundCue::Finished].empty());
  EXPECT_EQ(s.prefs.finished.sound, sounds::AlertSound::Chime);
}

}  // namespace
