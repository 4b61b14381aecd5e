// The pane's text is shaped on a grid: one glyph a cell, so the code font's ligatures ("<=>", "->")
// never join characters, while text off the grid keeps them.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "gui/text/freetype_text_system.h"

namespace {

TEST(TerminalGridShaping, EachCharacterKeepsItsOwnGlyph) {
  gui::FreeTypeTextSystem text;
  ASSERT_TRUE(assets::register_fonts(text));
  const gui::FontId mono = text.resolve_font({gui::SharedString(std::string(assets::kCodeFontFamily))});
  auto glyphs = [&](std::string_view s, std::optional<gui::Pixels> cell) {
    gui::FontRun run{s.size(), mono};
    std::vector<gui::GlyphId> ids;
    for (const auto& r : text.shape_line(gui::SharedString(std::string(s)), gui::px(14), std::span(&run, 1), cell)->runs)
      for (const auto& g : r.glyphs) ids.push_back(g.id);
    return ids;
  };
  int joined_off_grid = 0;
  for (std::string_view s : {"<=>", "<=", "->", "!=", "===", "=>", "a->b"}) {
    std::vector<gui::GlyphId> alone;
    for (char c : s) alone.push_back(glyphs(std::string_view(&c, 1), gui::px(8)).at(0));
    EXPECT_EQ(glyphs(s, gui::px(8)), alone) << s;
    if (glyphs(s, std::nullopt) != alone) ++joined_off_grid;
  }
  // The font does join them off the grid: the check above is not vacuous.
  EXPECT_GT(joined_off_grid, 0);
}

}  // namespace
