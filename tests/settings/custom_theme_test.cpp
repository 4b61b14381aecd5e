// The custom theme card of the themes sub-page: the base, the colour fields and the reset, each
// written to the theme file at once.
#include <fstream>

#include "app_settings_fixture.h"
#include "views/settings/color_picker.h"

namespace views_app_settings_test {
namespace {

using S = state::AppSettingsSection;

// Drives the custom theme card of an open settings page and checks three places against each
// other: the theme file, the page's state and the colour pickers. A test writes a preset as JSON
// first and opens the page after, so the page starts from it; then it clicks or types and loads
// the file again to see what was written. Element ids and pickers go by slot number and the file
// by key: slot 0 is app, 1 panel, 6 hover, 9 fg and 13 accent.
class CustomThemeTest : public PageTest {
 protected:
  std::filesystem::path file() { return theme::file_path(state::app_id()); }
  void write_theme(const std::string& json) {
    std::filesystem::create_directories(file().parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a page reads it.
    std::ofstream(file()) << json;
  }
  // Loads the file anew at each call, so it sees what was written and not what the page holds. A
  // key the preset lacks gives an empty string.
  std::string stored(const std::string& key) {
    theme::ThemeSetting s = theme::load(file());
    auto it = s.custom.colors.find(key);
    return it == s.custom.colors.end() ? "" : it->second;
  }
  theme::ColorValue picker(std::size_t i) { return state().color_pickers.at(i).read(t.app()).value(); }
  // The themes sub-page with the gallery filtered down to the Custom card, so the card is in view.
  void open_themes() {
    open(S::Themes);
    settle();
    now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
      p.theme_search.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("custom", ec); });
    });
    settle();
  }
};

TEST_F(CustomThemeTest, TheCardShowsOnlyForTheCustomPreset) {
  write_theme(R"({"mode": "dark", "custom": {"base": "light", "colors": {}}, "accent": "corvex"})");
  open_themes();
  EXPECT_FALSE(shown("theme-token-0"));
  EXPECT_FALSE(has(text(), "Your own preset: start from a base"));
  // Choosing the Custom card shows it, with the preset kept.
  now([](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.set_theme_mode({theme::ThemeMode::Kind::Custom, 0}, c); });
  settle();
  EXPECT_TRUE(shown("theme-token-13"));
  EXPECT_TRUE(shown("theme-base-Light"));
  EXPECT_TRUE(has(text(), "Put back the light base's colors"));
  // The preset names no colours, so slot 0 falls back to the light base's value.
  EXPECT_EQ(picker(0), 0xefeff0u);
}

TEST_F(CustomThemeTest, TypedColoursAreCutReadAndWrittenInOneForm) {
  write_theme(R"({"mode": "custom", "custom": {"base": "dark", "colors": {"panel": "oops", "accent": "#112233"}}, "accent": "corvex"})");
  open_themes();
  EXPECT_EQ(picker(1), 0x121213u) << "an unparsable stored colour shows the base's";
  EXPECT_EQ(picker(13), 0x112233u);
  // The cases share one field and run in order: an entry that can't be read leaves the colour of
  // the case before. #abcde has five digits, so #1a2b3c stays. Long entries are cut to seven
  // characters: #abcdef9 becomes #abcdef, while ##1a2b3c becomes ##1a2b3, again five digits, so
  // #aabbcc stays.
  struct Case {
    std::string typed, want;  // the accent stored after typing
  } cases[] = {
      {"#ABC", "#aabbcc"},     {"##ABC", "#aabbcc"},    {"#1a2B3c", "#1a2b3c"},  {"#abcde", "#1a2b3c"},
      {"#abcdef9", "#abcdef"}, {"#aabbccdd", "#aabbcc"}, {"##1a2b3c", "#aabbcc"}, {"  #123456", "#123456"},
  };
  for (const Case& c : cases) {
    type_into("theme-color-13-field", c.typed);
    EXPECT_EQ(stored("accent"), c.want) << c.typed;
    EXPECT_EQ(state().theme.custom.colors.at("accent"), c.want) << c.typed;
  }
  // The colour it already has writes nothing.
  std::filesystem::remove(file());
  // With the file gone, a write would bring it back, even one with the same content.
  type_into("theme-color-13-field", "#123456");
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(CustomThemeTest, BaseAndResetStartThePresetOverAndRefillThePickers) {
  write_theme(R"({"mode": "custom", "custom": {"base": "dark", "colors": {}}, "accent": "system"})");
  open_themes();
  type_into("theme-color-9-field", "#00ff00");
  click("theme-base-Dark");
  EXPECT_EQ(stored("fg"), "#00ff00") << "the chosen base again keeps the edits";

  click("theme-base-Light");
  theme::ThemeSetting s = theme::load(file());
  EXPECT_EQ(s.custom.base, theme::ThemeBase::Light);
  // The accent source is kept apart from the custom colours and outlives a change of base.
  EXPECT_EQ(s.accent, theme::AccentSource::System);
  // The new base is written out in full, one entry per slot, which also replaces the green fg
  // typed above.
  ASSERT_EQ(s.custom.colors.size(), theme::kBaseColorCount);
  for (std::size_t i = 0; i < theme::kBaseColorCount; ++i) {
    EXPECT_EQ(s.custom.colors.at(std::string(theme::kColorSlots[i].key)), theme::color_text(theme::light_defaults()[i]));
    EXPECT_EQ(picker(i), theme::light_defaults()[i]);
  }

  type_into("theme-color-13-field", "#00ff00");
  type_into("theme-color-0-field", "#101010");
  // Reset goes to the base in force, now light, although the file began with dark.
  click("theme-reset");
  EXPECT_EQ(stored("accent"), "#db2777");
  EXPECT_EQ(stored("app"), "#efeff0");
  EXPECT_EQ(picker(13), 0xdb2777u);
  EXPECT_EQ(theme::load(file()).mode.kind, theme::ThemeMode::Kind::Custom);
}

TEST_F(CustomThemeTest, AGridSwatchIsWrittenAsItsColour) {
  write_theme(R"({"mode": "custom", "custom": {"base": "dark", "colors": {}}, "accent": "corvex"})");
  open_themes();
  click("theme-color-0-swatch");
  const std::string pick = theme::color_text(app_settings::color_picker_swatches()[5]);
  // The element id carries the hex digits without the #: #aabbcc would be
  // theme-color-0-pick-aabbcc.
  click("theme-color-0-pick-" + pick.substr(1));
  EXPECT_EQ(stored("app"), pick);
  EXPECT_EQ(picker(0), app_settings::color_picker_swatches()[5]);
  EXPECT_FALSE(shown("theme-color-0-pick-" + pick.substr(1))) << "the grid closes";
}

TEST_F(CustomThemeTest, PointingAtATokenFlashesItInThePaletteOnly) {
  write_theme(R"({"mode": "custom", "custom": {"base": "dark", "colors": {}}, "accent": "corvex"})");
  open_themes();
  click("theme-base-Light");  // saved and applied: the palette follows the page's preset
  const theme::ThemeSetting saved = theme::load(file());
  const bool dark = theme::stored_setting()->desktop_dark;
  // Builds the palette to expect by changing one colour in a copy, so saved stays as the file had
  // it.
  auto flashed = [&](const std::string& key, const std::string& color) {
    theme::ThemeSetting copy = saved;
    copy.custom.colors[key] = color;
    return theme::palette_for(copy, dark);
  };
  w->simulate_hover("theme-token-9");  // Text, #1b1b1b: far from magenta
  settle();
  EXPECT_EQ(state().flashed_token, 9u);
  EXPECT_EQ(theme::palette().fg, flashed("fg", "#ff00ff").fg);
  type_into("theme-color-6-field", "#ff00ff");
  EXPECT_FALSE(state().flashed_token) << "an edit shows the token's new colour";
  // Takes the pointer away from the rows, so that the next hover enters row 6 afresh.
  w->simulate_mouse_move({gui::px(1190), gui::px(2390)});
  w->simulate_hover("theme-token-6");  // Hover, now magenta: flashed in cyan
  settle();
  EXPECT_EQ(state().flashed_token, 6u);
  EXPECT_EQ(theme::palette().hover, theme::to_hsla(0x00e5ff));
  w->simulate_mouse_move({gui::px(1190), gui::px(2390)});
  settle();
  EXPECT_FALSE(state().flashed_token);
  EXPECT_EQ(theme::palette().hover, theme::to_hsla(0xff00ff)) << "back to the preset's own colour";
  EXPECT_EQ(stored("fg"), "#1b1b1b") << "the flash is not written";

  // Leaving for another section while a row flashes (no hover leave comes) ends the flash too.
  w->simulate_hover("theme-token-6");
  settle();
  ASSERT_EQ(state().flashed_token, 6u);
  show(state::AppSettingsSection::General);
  EXPECT_FALSE(state().flashed_token);
  // The palette is read through a free function and not from the page, so clearing the page's
  // state alone would leave the cyan in place.
  EXPECT_EQ(theme::palette().hover, theme::to_hsla(0xff00ff));
}

}  // namespace
}  // namespace views_app_settings_test
