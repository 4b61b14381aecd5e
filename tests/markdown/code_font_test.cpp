// The monospace family the views ask for (inline code, code blocks, commands) is the embedded
// JetBrains Mono, whatever fonts the desktop has.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "gui/text/freetype_text_system.h"

namespace {

TEST(CodeFont, TheCodeFamilyIsTheEmbeddedMonospaceFace) {
  gui::FreeTypeTextSystem text;
  ASSERT_TRUE(assets::register_fonts(text));
  gui::FontId code = text.resolve_font({gui::SharedString(std::string(assets::kCodeFontFamily))});
  EXPECT_EQ(text.family_of(code), "JetBrains Mono");
  gui::FontId bold = text.resolve_font({gui::SharedString(std::string(assets::kCodeFontFamily)), gui::FontWeight::Bold});
  EXPECT_NE(bold, code);
  EXPECT_EQ(text.family_of(bold), "JetBrains Mono");
  // The interface font stays what it was.
  EXPECT_EQ(text.family_of(text.resolve_font({gui::SharedString("Inter")})), "Inter");
  // A glyph of the code font is as wide as any other: it is monospace.
  auto shape = [&](std::string_view s) {
    gui::FontRun run{s.size(), code};
    return text.shape_line(gui::SharedString(std::string(s)), gui::px(14), std::span(&run, 1), std::nullopt)->width;
  };
  EXPECT_FLOAT_EQ(shape("iiii").value, shape("MMMM").value);
}

}  // namespace
