/*
 * Checks the code view's stored preferences and the numbers derived from them. Preferences are
 * parsed from text, written out and loaded back through a real file, whose location comes from the
 * environment. Token colours are converted to HSLA, and a font step is turned into text, line and
 * gutter sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "state/file_view/code_view_prefs.h"
#include "base/state_files.h"

namespace {

using code_view::CodeViewPrefs;

// Unknown keys are skipped and a whole number out of range is clamped to -3..8, so 100 reads as 8
// and -9 as -3. A wrong type, a fraction, a repeated key or trailing text gives up the whole file,
// including a valid "wrap" beside it.
TEST(CodeViewPrefs, ReadingKeepsWhatItCanAndThrowsAwayBrokenFiles) {
  CodeViewPrefs wrap_only;
  wrap_only.wrap = true;
  CodeViewPrefs big_step;
  big_step.font_step = 8;
  CodeViewPrefs small_step;
  small_step.font_step = -3;
  struct Case {
    const char* text;
    CodeViewPrefs want;
  } cases[] = {
      {R"({"wrap": true})", wrap_only},
      {R"({"wrap": true, "other": [1, 2]})", wrap_only},
      {R"({"fontStep": 12})", big_step},
      {R"({"fontStep": 100})", big_step},
      {R"({"fontStep": -9})", small_step},
      {R"({"fontStep": 2.5, "wrap": true})", {}},
      {R"({"wrap": "yes"})", {}},
      {R"({"wrap": true, "wrap": true})", {}},
      {R"({"fontStep": 9999999999})", {}},
      {R"({"wrap": true} x)", {}},
      {"not json", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(code_view::parse(c.text), c.want) << c.text;
}

TEST(CodeViewPrefs, DefaultsAreWrittenInKeyOrderAndReadBack) {
  EXPECT_EQ(code_view::to_text({}),
            "{\n  \"wrap\": false,\n  \"whitespace\": false,\n  \"lineNumbers\": true,\n  \"fontStep\": 0,\n"
            "  \"hideWhitespaceChanges\": false,\n  \"hideViewed\": false\n}");
  const auto dir = std::filesystem::temp_directory_path() / ("cv-prefs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // The "sub" folder does not exist yet, so saving has to create it.
  const auto file = dir / "sub" / "corvex-desktop.code-view.json";
  EXPECT_EQ(code_view::load(file), CodeViewPrefs{}) << "a missing file reads as the defaults";
  EXPECT_FALSE(std::filesystem::exists(file)) << "reading creates nothing";
  CodeViewPrefs p;
  p.whitespace = true;
  p.font_step = -2;
  p.hide_viewed = true;
  code_view::save(p, file);
  EXPECT_EQ(code_view::load(file), p);
  // No temporary file may stay beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "corvex-desktop.code-view.json.tmp"));
  std::filesystem::remove_all(dir);
}

TEST(CodeViewPrefs, ThePathIsTheStateFileOfTheAppIdWithItsOwnName) {
  ::setenv("XDG_STATE_HOME", "/tmp/cv-state", 1);
  ::unsetenv("CX_APP_ID");
  EXPECT_EQ(code_view::path(), std::filesystem::path("/tmp/cv-state/corvex/corvex-desktop.code-view.json"));
  ::setenv("CX_APP_ID", "corvex-dev", 1);
  EXPECT_EQ(code_view::path().filename(), "corvex-dev.code-view.json");
  ::unsetenv("CX_APP_ID");
}

// For 0xff00ff red is the maximum and (green - blue) is -1; wrapped into 0..6 that is 5, so the
// hue is 5/6. Greys have no spread between channels, hence hue and saturation 0.
TEST(CodeViewColours, RunColoursBecomeHsla) {
  struct Case {
    std::uint32_t rgb;
    float h, s, l;
  } cases[] = {
      {0xff0000, 0, 1, 0.5f},
      {0x808080, 0, 0, 128.f / 255},
      {0x00ff00, 1.f / 3, 1, 0.5f},
      {0x0000ff, 2.f / 3, 1, 0.5f},
      {0xff00ff, 5.f / 6, 1, 0.5f},  // red is the maximum with blue above green: the remainder wraps
      {0xffffff, 0, 0, 1},
      {0x000000, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto got = code_view::hsla_of(c.rgb);
    EXPECT_NEAR(got.h, c.h, 1e-5) << std::hex << c.rgb;
    EXPECT_NEAR(got.s, c.s, 1e-5) << std::hex << c.rgb;
    EXPECT_NEAR(got.l, c.l, 1e-5) << std::hex << c.rgb;
    EXPECT_EQ(got.a, 1.f);
  }
  auto runs = code_view::color_runs({{0, 3, 0xff0000}, {3, 5, 0x808080}});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].first, (std::pair<std::size_t, std::size_t>{3, 5}));
}

// Sizes grow from 12 pixels at step 0. Step 8 gives 20, a line height of 33 (20 * 20 / 12,
// rounded) and a character width of 7.3 * 20 / 12 = 12.1667. The gutter is one character width per
// digit plus 16, with room for at least two digits: 7.3 * 2 + 16 = 30.6.
TEST(CodeViewMetrics, FontStepsSizeTheTextAndTheGutter) {
  auto m0 = code_view::metrics(0), m8 = code_view::metrics(8), m3 = code_view::metrics(-3);
  EXPECT_EQ(m0.font_size, 12);
  EXPECT_EQ(m0.line_height, 20);
  EXPECT_EQ(m8.font_size, 20);
  EXPECT_EQ(m8.line_height, 33);
  EXPECT_NEAR(m8.char_width, 12.1667f, 1e-3);
  EXPECT_EQ(m3.font_size, 9);
  EXPECT_EQ(m3.line_height, 15);
  EXPECT_NEAR(m3.char_width, 5.475f, 1e-4);
  EXPECT_EQ(code_view::metrics(40).font_size, 20) << "the step is clamped";
  EXPECT_NEAR(code_view::gutter_width(m0, 0), 30.6f, 1e-4);
  EXPECT_NEAR(code_view::gutter_width(m0, 5), 30.6f, 1e-4);
  EXPECT_NEAR(code_view::gutter_width(m0, 100), 7.3f * 3 + 16, 1e-4);
  EXPECT_NEAR(code_view::gutter_width(m0, 1000000), 7.3f * 7 + 16, 1e-4);
}

}  // namespace
