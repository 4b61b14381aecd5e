// Entity and file icons.
#include "../support/ui_fixture.h"
#include "state/file_icon.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/rows.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace entity_icon;

// Checks how names and appearances turn into icons: file names into icon kinds, colour texts into
// colours, and an entity's appearance into the asset or letter tile that is drawn. Plain lookups
// are compared as values, while drawn icons go through a `Fixture` window and are found again in
// its scene by asset path and colour. Palette colours are read only after the window exists,
// because creating it sets the palette.
TEST(FileIcon, KindByName) {
  struct Case {
    // The folder part and letter case do not count, so C:\src\main.RS is rust. The last extension
    // does not always decide: x.mdx.tsx is markdown, while app.test.ts is typescript.
    const char* name;
    const char* kind;
  } cases[] = {{"Makefile", "default"},       {"README.MD", "markdown"},  {"docs/readme.md", "markdown"}, {"C:\\src\\main.RS", "rust"},
               {".env", "text"},              {".env.local", "text"},     {"archive.tar.gz", "zip"},      {"x.mdx.tsx", "markdown"},
               {"app.test.ts", "typescript"}, {".gitignore", "git"},      {"Gemfile", "ruby"},            {"photo.JPEG", "image"},
               {"noext", "default"},          {"", "default"}};
  for (const Case& c : cases) EXPECT_EQ(file_icon::for_name(c.name).kind, c.kind) << c.name;
}

TEST(FileIcon, ColourFollowsTheScheme) {
  for (bool light : {false, true}) {
    Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().child(ui::file_icon("LICENSE", 14))); }, light);
    auto s = views_test::svgs(f.w->scene(), "icons/file-types/default.svg");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(views_test::same_color(s[0].color, *parse_color(light ? "#84848a" : "#adadb1")));
  }
}

TEST(EntityIcon, ColourTexts) {
  EXPECT_EQ(parse_color("#3B82F6"), parse_color("3b82f6"));
  EXPECT_TRUE(parse_color("##3b82f6"));
  EXPECT_TRUE(parse_color(" #3b82f6 "));
  // Exactly six hex digits are needed: five, eight and a stray g each give an empty result.
  EXPECT_FALSE(parse_color("#3b82f"));
  EXPECT_FALSE(parse_color("#3b82f6ff"));
  EXPECT_FALSE(parse_color("#3b82fg"));
  auto red = *parse_color("ff0000");
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  // Pure red has its highest channel at 1 and its lowest at 0, so its lightness is (1 + 0) / 2 =
  // 0.5.
  EXPECT_FLOAT_EQ(red.l, 0.5f);
}

TEST(EntityIcon, DecisionOrder) {
  api::IconAppearance plain;
  api::IconAppearance unknown_glyph;
  // Used twice below: the space falls back to its own icon but keeps the red, the terminal ignores
  // the colour as well.
  unknown_glyph.draw = api::IconGlyph{"no-such-glyph"};
  unknown_glyph.color = "#ff0000";
  // A catalogue glyph in a colour: a branch draws it only when the user chose it.
  api::IconAppearance inherited;
  inherited.draw = api::IconGlyph{"box"};
  inherited.color = "#ff0000";
  inherited.source = api::IconSource::Inherited;
  // Differs from `inherited` in the source alone, so the two branch cases show that the source
  // decides.
  api::IconAppearance chosen = inherited;
  chosen.source = api::IconSource::Custom;
  // A shape word this client does not know draws like no shape: a chosen one keeps the branch icon.
  api::IconAppearance chosen_unknown = chosen;
  chosen_unknown.draw = api::IconUnknown{};
  struct Case {
    const char* what;
    EntityIcon icon;
    const char* svg;  // drawn asset, or null for a letter tile
    std::function<gui::Hsla()> color;  // read once the window's palette is in place
  } cases[] = {
      {"workspace without appearance", {plain, "  acme", nullptr, EntityIconKind::Workspace}, nullptr, {}},
      {"space, glyph not in the catalogue", {unknown_glyph, "s", nullptr, EntityIconKind::Space}, "icons/space.svg",
       [] { return *parse_color("#ff0000"); }},
      {"inherited branch", {inherited, "b", nullptr, EntityIconKind::Branch}, "icons/branch.svg", [] { return ui::pal().fg_subtle; }},
      {"chosen branch", {chosen, "b", nullptr, EntityIconKind::Branch}, "glyphs/box.svg", [] { return *parse_color("#ff0000"); }},
      {"chosen branch of an unknown shape", {chosen_unknown, "b", nullptr, EntityIconKind::Branch}, "icons/branch.svg",
       [] { return ui::pal().fg_subtle; }},
      {"terminal", {unknown_glyph, "t", nullptr, EntityIconKind::Terminal}, "icons/terminal.svg", [] { return ui::pal().fg_faint; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("icon").child(icon_element(c.icon, 20))); });
    EXPECT_EQ(f.bounds("icon").size.width, px(20));
    if (c.svg) {
      auto s = views_test::svgs(f.w->scene(), c.svg);
      ASSERT_EQ(s.size(), 1u);
      // The letter tile case has an empty `color`, and calling an empty std::function throws, so
      // it is called only where an asset is expected.
      EXPECT_TRUE(views_test::same_color(s[0].color, c.color()));
    } else {
      const theme::ThemePalette p = ui::pal();
      // The blanks before "acme" are skipped and the first letter is made a capital.
      EXPECT_EQ(views_test::all_text(f.w->scene()), "A");
      EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("icon"), p.accent));
      EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), f.bounds("icon")), p.on_accent));
    }
  }
}

TEST(TreeRow, FileRowsHaveTheirTypeIconAndNoCaret) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().w(px(300)).flex_col().child(ui::tree_row("f", ui::truncated_label("main.rs"), 2, ui::TreeFile{"main.rs"})));
  });
  // File rows take the asset named after the file's kind, rust for main.rs.
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/file-types/rust.svg").size(), 1u);
  EXPECT_TRUE(views_test::svgs(f.w->scene(), "icons/caret.svg").empty());
}

}  // namespace
