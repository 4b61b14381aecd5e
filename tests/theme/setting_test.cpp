#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "gui/test_platform.h"
#include "kit/theme.h"
#include "theme/gallery.h"
#include "theme/setting.h"

using namespace theme;
namespace fs = std::filesystem;

namespace {

ColorValue rgb_of(gui::Hsla c) {
  gui::Rgba r = c.to_rgba();
  auto b = [](float v) { return static_cast<ColorValue>(std::lround(v * 255.0f)); };
  return b(r.r) << 16 | b(r.g) << 8 | b(r.b);
}

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("corvex-theme-" + std::to_string(::getpid()) + "-" + std::to_string(n_++));
    fs::remove_all(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  static inline int n_ = 0;
};

std::string read(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ThemeFile, Reading) {
  using K = ThemeMode::Kind;
  struct Case {
    const char* text;
    K mode;
  } cases[] = {
      {R"({"mode": "dark"})", K::Dark},      {R"({"mode": "default"})", K::Dark},
      {R"({"mode": "Dark"})", K::System},    {R"({"mode": 3})", K::System},
      {R"({"mode": "light"})", K::Light},    {R"({"mode": "no-such-theme"})", K::System},
      {R"({"mode": "custom"})", K::Custom},  {R"({"mode": "vesper"})", K::Named},
      {R"({"mode": "dark", "mode": "light"})", K::System},  // a repeated key invalidates the file
      {"not json", K::System},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_setting(c.text).mode.kind, c.mode) << c.text;
  EXPECT_EQ(parse_setting(R"({"mode": "vesper"})").mode.index, 42u);
  // The theme's older mode word names the same gallery theme.
  ThemeSetting older = parse_setting(R"({"mode": "ridova"})");
  EXPECT_EQ(older.mode, (ThemeMode{ThemeMode::Kind::Named, 42}));
  EXPECT_NE(serialise(older).find("\"mode\": \"vesper\""), std::string::npos);
  EXPECT_EQ(parse_setting(R"({"custom": {"base": "ridova"}})").custom.base, ThemeBase::Dark);
  EXPECT_EQ(parse_setting(R"({"custom": {"base": "light"}})").custom.base, ThemeBase::Light);

  // An unknown accent invalidates the whole file, custom colours included.
  ThemeSetting bad = parse_setting(
      R"({"mode": "light", "custom": {"base": "light", "colors": {"app": "#000000"}}, "accent": "none"})");
  EXPECT_EQ(bad, ThemeSetting{});
}

TEST(ThemeFile, WrittenForm) {
  EXPECT_EQ(serialise(ThemeSetting{}),
            "{\n  \"mode\": \"system\",\n  \"custom\": {\n    \"base\": \"dark\",\n    \"colors\": {}\n  },\n"
            "  \"accent\": \"corvex\"\n}");
  ThemeSetting s;
  s.mode = {ThemeMode::Kind::Named, 42};
  s.custom.base = ThemeBase::Light;
  s.custom.colors = {{"zzz", "kept"}, {"app", "#123456"}};
  s.accent = AccentSource::System;
  ThemeSetting back = parse_setting(serialise(s));
  EXPECT_EQ(back, s);
  EXPECT_NE(serialise(s).find("\"mode\": \"vesper\""), std::string::npos);
  s.mode = {ThemeMode::Kind::Named, 999};
  EXPECT_NE(serialise(s).find("\"mode\": \"system\""), std::string::npos);
}

TEST(ThemeFile, CustomWithoutColorsIsDarkDefaults) {
  ThemeSetting s = parse_setting(R"({"mode": "custom"})");
  EXPECT_EQ(custom_colors(s.custom), dark_defaults());
  EXPECT_TRUE(palette_for(s, false).is_dark);
  s.custom.colors["app"] = "not a colour";
  s.custom.colors["fg"] = "#abc";
  ThemeColors c = custom_colors(s.custom);
  EXPECT_EQ(c[kApp], dark_defaults()[kApp]);
  EXPECT_EQ(c[kFg], 0xaabbccu);
}

TEST(PaletteFor, Modes) {
  ThemeSetting s;
  EXPECT_TRUE(palette_for(s, true).is_dark);
  EXPECT_FALSE(palette_for(s, false).is_dark);
  EXPECT_EQ(rgb_of(palette_for(s, false).app), 0xefeff0u);
  s.mode = {ThemeMode::Kind::Named, 42};
  EXPECT_EQ(rgb_of(palette_for(s, false).accent), 0xffc799u);
  s.accent = AccentSource::System;  // no desktop accent on this platform
  EXPECT_EQ(rgb_of(palette_for(s, false).accent), 0xffc799u);
}

TEST(Switching, SaveApplyAndAppearance) {
  gui::TestApp app;
  TempDir dir;
  fs::path file = dir.path() / "state" / "corvex" / "x.theme.json";

  init(app, file);  // no file: System with the (dark) desktop
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(stored_setting());
  EXPECT_TRUE(palette().is_dark);
  EXPECT_TRUE(app.app().has_global<KitTheme>());

  on_appearance_changed(false, app);  // System follows the desktop
  EXPECT_FALSE(palette().is_dark);
  // The kit's widgets (inputs, menus, dialogs) draw with the new colours too.
  EXPECT_EQ(kit::theme(app).mode, kit::ThemeMode::Light);
  EXPECT_EQ(kit::theme(app).popover, palette().menu);
  EXPECT_EQ(kit::theme(app).background, palette().panel);

  ThemeSetting dark;
  dark.mode.kind = ThemeMode::Kind::Dark;
  save_prefs(dark, app, file);  // creates the folders
  app.run_until_parked();
  EXPECT_EQ(load(file), dark);
  for (const auto& entry : fs::directory_iterator(dir.path() / "state" / "corvex"))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();  // renamed
  on_appearance_changed(false, app);  // a fixed theme ignores the desktop
  EXPECT_TRUE(palette().is_dark);

  // Starting over from the light base.
  ThemeSetting custom = dark;
  custom.accent = AccentSource::System;
  custom = started_custom(custom, ThemeBase::Light);  // as the editor's start over saves and applies it
  save_prefs(custom, app, file);
  app.run_until_parked();
  EXPECT_EQ(custom.custom.colors.at("app"), "#efeff0");
  EXPECT_EQ(custom.custom.colors.at("accent"), "#db2777");
  EXPECT_EQ(custom.custom.colors.size(), 14u);
  EXPECT_EQ(custom.mode.kind, ThemeMode::Kind::Custom);
  EXPECT_EQ(custom.accent, AccentSource::System);  // the accent choice stays
  EXPECT_EQ(load(file), custom);
  EXPECT_NE(read(file).find("\"base\": \"light\""), std::string::npos);
  EXPECT_FALSE(palette().is_dark);
}

TEST(Switching, HoverPreviewLeavesTheSettingAlone) {
  gui::TestApp app;
  ThemeSetting s;
  s.mode.kind = ThemeMode::Kind::Custom;
  apply(s, true, app);
  EXPECT_EQ(preview_marker(0xdb2777), 0x00e5ffu);
  EXPECT_EQ(preview_marker(0x00e5ff), 0xff00ffu);

  preview_slot(true, kAccent, app);
  EXPECT_EQ(rgb_of(palette().accent), 0x00e5ffu);
  EXPECT_EQ(stored_setting()->setting, s);
  preview_slot(false, kAccent, app);
  EXPECT_EQ(rgb_of(palette().accent), 0xdb2777u);
}

TEST(Switching, FailedRenameKeepsTheOldFile) {
  gui::TestApp app;
  TempDir dir;
  fs::create_directories(dir.path());
  fs::path file = dir.path() / "x.theme.json";
  ThemeSetting light;
  light.mode.kind = ThemeMode::Kind::Light;
  ASSERT_TRUE(write_theme_file(light, file));
  // A file-size limit of one byte makes the write fail; the old file stays.
  ThemeSetting dark;
  dark.mode.kind = ThemeMode::Kind::Dark;
  {
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old_limit;
    tiny.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    EXPECT_FALSE(write_theme_file(dark, file));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_signal);
  }
  EXPECT_EQ(load(file), light);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();  // removed
  // The page's save applies at once and writes off the frame.
  save_prefs(dark, app, file);
  EXPECT_TRUE(palette().is_dark);
  app.run_until_parked();
  EXPECT_EQ(load(file), dark);
}

// Two processes of the program share the file: the accent one sets and the mode the other sets
// are both kept.
TEST(Switching, AnotherProcesssChoiceSurvivesThisOnesWrite) {
  gui::TestApp app;
  TempDir dir;
  fs::create_directories(dir.path());
  fs::path file = dir.path() / "two.theme.json";
  ThemeSetting start;
  start.mode.kind = ThemeMode::Kind::Dark;
  start.accent = AccentSource::Corvex;
  apply(start, true, app);  // what this process read
  ASSERT_TRUE(write_theme_file(start, file));
  pid_t child = ::fork();
  if (child == 0) {
    ThemeSetting other = start;
    other.accent = AccentSource::System;
    ::_exit(write_theme_file(other, file) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ThemeSetting mine = start;
  mine.mode.kind = ThemeMode::Kind::Light;
  save_prefs(mine, app, file);
  app.run_until_parked();
  ThemeSetting both = mine;
  both.accent = AccentSource::System;
  EXPECT_EQ(load(file), both);
}

// A choice made over a hand-edited file must still be the one the next start reads, and the file
// ends in the written form whatever order the hand put its members in.
TEST(Switching, ChoiceOverAHandEditedFileSurvivesARestart) {
  struct Case {
    const char* file;
    ThemeSetting (*choose)(const ThemeSetting& read);
  };
  const Case cases[] = {
      // valid JSON the reader refuses: read as the defaults
      {R"({"mode": "dark", "accent": "none"})",
       [](const ThemeSetting& read) {
         ThemeSetting s = read;
         s.mode.kind = ThemeMode::Kind::Light;
         return s;
       }},
      {R"({"accent": "system", "custom": {"colors": {"panel": "#101010", "accent": "#7c5cff"}}, "mode": "custom"})",
       [](const ThemeSetting& read) { return started_custom(read, ThemeBase::Light); }},
  };
  for (const Case& c : cases) {
    gui::TestApp app;
    TempDir dir;
    fs::create_directories(dir.path());
    fs::path file = dir.path() / "hand.theme.json";
    std::ofstream(file) << c.file;
    init(app, file);
    ThemeSetting chosen = c.choose(load(file));
    save_prefs(chosen, app, file);
    app.run_until_parked();
    EXPECT_EQ(load(file), chosen) << c.file;
    EXPECT_EQ(read(file), serialise(chosen)) << c.file;
  }
}
