// The sound preferences as the settings page changes them: the setters, which save the file off
// the main thread.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/test_platform.h"
#include "state/notices/sounds_store.h"

namespace {

namespace fs = std::filesystem;
using sounds::SoundCue;

// Gives the test a directory of its own, changes preferences through the setters, lets the saves
// finish and loads the file to compare. The directory is declared before the app, so it is removed
// only after the app is gone.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("corvex-sounds-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(SoundsSetters, SaveOffTheMainThreadAndKeepBadTimesOut) {
  TempDir dir;
  gui::TestApp t;
  auto& s = sounds::Sounds::install(t.app(), dir.path / "app.sounds.json");
  EXPECT_EQ(s.folder, dir.path / "app.sounds");

  // A bad time is refused: the setter returns the stored one and leaves a message, which the next
  // good time clears.
  EXPECT_EQ(s.set_quiet_time(sounds::QuietEnd::Start, "25:99", t.app()), "22:00");
  EXPECT_EQ(s.quiet_message, std::optional<std::string>("Type a time as HH:MM, 22:00 say."));
  EXPECT_EQ(s.set_quiet_time(sounds::QuietEnd::Start, " 7:30 ", t.app()), "7:30");
  EXPECT_FALSE(s.quiet_message);

  // Volumes come in as percent, so 250 is held to 1.0 and 35 becomes 0.35.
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
}

}  // namespace
