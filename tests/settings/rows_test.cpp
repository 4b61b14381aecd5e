// The settings builders as drawn: rows and their dividers, the scope pill, groups, loading rows,
// option chips; and the reveal of one setting (its timing, its claim and its tinted look).
#include "../support/ui_fixture.h"
#include "views/settings/rows.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using views_test::Fixture;

// The bottom borders painted inside the area, as their widths.
std::vector<float> bottom_lines(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  std::vector<float> out;
  for (const auto& q : scene.quads()) {
    float cy = q.bounds.origin.y + q.bounds.size.height / 2;
    if (cy < area.origin.y.value || cy > area.origin.y.value + area.size.height.value) continue;
    if (q.border_widths.bottom > 0) out.push_back(q.border_widths.bottom);
  }
  return out;
}

gui::AnyElement boxed(std::string id, gui::AnyElement row) {
  return gui::div().id(gui::SharedString(std::move(id))).w(px(600)).flex().flex_col().child(std::move(row));
}

gui::AnyElement control(const char* id, float width) { return gui::div().id(gui::SharedString(std::string(id))).w(px(width)).h(px(20)); }

TEST(SettingRow, DividerTitleDescriptionAndControl) {
  for (std::uint32_t zoom : {100u, 150u}) {
    SCOPED_TRACE(zoom);
    views_test::ZoomScope scope(zoom);
    const std::string long_text(400, 'x');
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div()
                                 .flex()
                                 .flex_col()
                                 .child(boxed("plain", settings::setting_row("Name", std::string("Shown here"),
                                                                            control("c-plain", 120), false)))
                                 .child(boxed("long", settings::setting_row("Long", long_text, control("c-long", 120), false)))
                                 .child(boxed("bare", settings::setting_row("Bare", std::nullopt, std::nullopt, true))));
    });
    const float z = zoom / 100.0f;
    auto plain = f.bounds("plain"), longer = f.bounds("long"), bare = f.bounds("bare");
    // At least 66 px, however little the row holds.
    EXPECT_FLOAT_EQ(bare.size.height.value, 66 * z);
    EXPECT_GE(plain.size.height.value, 66 * z);
    // A divider of 1 px under every row but the last, at any zoom.
    EXPECT_EQ(bottom_lines(f.w->scene(), plain), std::vector<float>{1.0f});
    EXPECT_TRUE(bottom_lines(f.w->scene(), bare).empty());
    // A long description wraps inside its column; the control keeps its place and size.
    auto c = f.bounds("c-long");
    EXPECT_FLOAT_EQ(c.size.width.value, 120);
    EXPECT_LE(c.origin.x.value + c.size.width.value, longer.origin.x.value + longer.size.width.value + 0.5f);
    EXPECT_GT(longer.size.height.value, plain.size.height.value);
    // Without a description only the title shows.
    EXPECT_EQ(views_test::text_in(f.w->scene(), bare), "Bare");
    EXPECT_EQ(views_test::without_spaces(views_test::text_in(f.w->scene(), plain)), "NameShownhere");
  }
}

TEST(ScopeNote, LabelsIdsAndNotes) {
  struct Case {
    settings::Scope scope;
    std::optional<std::string> host;
    const char* id;
  } cases[] = {
      {settings::Scope::Workspace, std::nullopt, "scope-This workspace"},
      {settings::Scope::Host, std::string("lab"), "scope-On lab"},
      {settings::Scope::Host, std::nullopt, "scope-This host"},
      {settings::Scope::Computer, std::nullopt, "scope-This computer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture f([&](gui::Window&, gui::App&) { return settings::scope_note(c.scope, c.host); });
    auto pill = f.bounds(c.id);
    EXPECT_FLOAT_EQ(pill.size.height.value, 24);
    EXPECT_EQ(views_test::text_in(f.w->scene(), pill), views_test::without_spaces(std::string(c.id).substr(6)));
  }
}

TEST(Group, TopMarginsAndAnEmptyDescriptionLine) {
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div()
                               .flex()
                               .flex_col()
                               .child(gui::div().id("above-first").h(px(10)))
                               .child(settings::group("First", "", true, std::nullopt, gui::div().id("body-1").h(px(10))))
                               .child(settings::group("Second", "More", false, std::nullopt, gui::div().id("body-2").h(px(10)))));
  });
  auto above = f.bounds("above-first"), body1 = f.bounds("body-1"), body2 = f.bounds("body-2");
  // Margin, then the header: title 23 px, gap 4 px, description 15 px, 16 px below.
  const float header = 23 + 4 + 15 + 16;
  EXPECT_FLOAT_EQ(body1.origin.y.value - (above.origin.y.value + 10), 32 + header);
  EXPECT_FLOAT_EQ(body2.origin.y.value - (body1.origin.y.value + 10), 48 + header);
}

TEST(LoadingRow, BarsNamedAfterTheKeyAndAPulse) {
  Fixture f([&](gui::Window&, gui::App&) { return boxed("row", settings::loading_row("storage", 140, 28, false)); });
  auto label = f.bounds("storage-label"), text = f.bounds("storage-text"), bar = f.bounds("storage-control");
  EXPECT_EQ(label.size, (gui::Size<gui::Pixels>{px(96), px(12)}));
  EXPECT_EQ(text.size, (gui::Size<gui::Pixels>{px(192), px(10)}));
  EXPECT_EQ(bar.size, (gui::Size<gui::Pixels>{px(140), px(28)}));
  // Full at the start of each 1.6 s, half at mid-cycle, full again at its end.
  for (auto [t, opacity] : {std::pair{0.0f, 1.0f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1.0f, 1.0f}})
    EXPECT_FLOAT_EQ(settings::skeleton_opacity(t), opacity) << t;
}

TEST(LoadingRow, ANarrowRowKeepsItsBarsInside) {
  // The folders placeholder in the 218 px rows of a 560 px window: the control bar goes below.
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("narrow").w(px(218)).flex().flex_col().child(settings::loading_row("roots", 240, 66, true)));
  });
  auto row = f.bounds("narrow"), bar = f.bounds("roots-control"), text = f.bounds("roots-text");
  EXPECT_LE(bar.origin.x.value + bar.size.width.value, row.origin.x.value + row.size.width.value + 0.5f);
  EXPECT_GT(bar.origin.y.value, text.origin.y.value + text.size.height.value);
}

TEST(OptionGroup, ChipsReportTheirValueAndWhetherTheyWereCurrent) {
  enum class Naming { Both, Name, Number };
  std::vector<std::pair<bool, Naming>> picks;
  std::vector<settings::Option<Naming>> options = {{Naming::Both, "Both"}, {Naming::Name, "Name"}, {Naming::Number, "Number"}};
  Fixture f([&](gui::Window&, gui::App& cx) {
    return gui::AnyElement(gui::div()
                               .flex_col()
                               .items_start()
                               .child(settings::option_group<Naming>(cx, "tab-naming", options, Naming::Name,
                                                                     [&](bool was, Naming v, gui::Window&, gui::App&) {
                                                                       picks.emplace_back(was, v);
                                                                     }))
                               .child(gui::div().id("empty").items_start().child(settings::option_group<Naming>(
                                   cx, "none", {}, Naming::Both, [](bool, Naming, gui::Window&, gui::App&) {}))));
  });
  const auto& p = ui::pal();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("tab-naming-Name"), p.control_active));
  EXPECT_FLOAT_EQ(f.bounds("tab-naming-Both").size.height.value, 26);
  // Under the pointer a chip that is not chosen takes half the chosen one's background, in muted
  // text: the choice in force still stands out.
  EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("tab-naming-Both"), ui::with_alpha(p.control_active, 0.5f)));
  f.w->simulate_hover("tab-naming-Both");
  f.redraw();
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("tab-naming-Both"), ui::with_alpha(p.control_active, 0.5f)));
  EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("tab-naming-Both"), p.control_active));
  auto glyph = views_test::glyph_sprite(*f.w, "tab-naming-Both", 'B');
  ASSERT_TRUE(glyph);
  EXPECT_TRUE(views_test::same_color(glyph->color, p.fg_muted));
  f.w->simulate_click("tab-naming-Number");
  f.w->simulate_click("tab-naming-Name");
  EXPECT_EQ(picks, (std::vector<std::pair<bool, Naming>>{{false, Naming::Number}, {true, Naming::Name}}));
  // With no options: the padded panel strip alone.
  auto empty = f.bounds("empty");
  EXPECT_FLOAT_EQ(empty.size.height.value, 4);
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), empty, p.panel));
}

TEST(ScrollToRow, CentresTheRowWithinTheScrollRange) {
  auto at = [](float top, float height) { return gui::Bounds<gui::Pixels>{{px(0), px(top)}, {px(100), px(height)}}; };
  const struct {
    const char* name;
    gui::Bounds<gui::Pixels> row;
    float offset_before, offset_after;
  } cases[] = {
      // Viewport 100..500 (400 high), content scrolls down by up to 1000; a row is drawn where
      // the current offset has moved it.
      {"far below", at(900, 40), 0, (900 - 100) - (400 - 40) / 2.0f},
      {"already scrolled", at(300, 40), 500, 500 + 200 - 180},
      {"near the top: clamped to 0", at(120, 40), 0, 0},
      {"above the viewport", at(-200, 40), 500, 500 - 300 - 180},
      {"past the end: clamped", at(2000, 40), 0, 1000},
      {"never laid out", at(900, 0), 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui::ScrollHandle h;
    h.s_->bounds = gui::Bounds<gui::Pixels>{{px(0), px(100)}, {px(300), px(400)}};
    h.s_->max_offset = gui::Size<gui::Pixels>{px(0), px(1000)};
    h.set_offset({px(7), px(c.offset_before)});
    settings::scroll_to_row(h, c.row);
    EXPECT_FLOAT_EQ(h.offset().y.value, c.offset_after);
    EXPECT_FLOAT_EQ(h.offset().x.value, 7);
  }
}

class Reveal : public ::testing::Test {
 protected:
  void TearDown() override { settings::highlight_row(std::nullopt, t0_); }
  gui::Instant at(double seconds) {
    return t0_ + std::chrono::duration_cast<gui::Duration>(std::chrono::duration<double>(seconds));
  }
  gui::Instant t0_ = gui::Instant{} + std::chrono::hours(1);
};

TEST_F(Reveal, HoldsFadesAndEndsCountedFromTheFirstDrawing) {
  settings::highlight_row(std::string("Interface zoom"), t0_);
  // A different letter case is another row.
  EXPECT_FALSE(settings::row_highlight("interface zoom", true, at(0.5)));
  // The row first appears a second after the search; the times count from there.
  const struct {
    double t;
    std::optional<float> strength;
  } cases[] = {{1.0, 0.12f}, {2.6, 0.12f}, {2.95, 0.06f}, {3.3, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    auto h = settings::row_highlight("Interface zoom", true, at(c.t));
    ASSERT_EQ(h.has_value(), c.strength.has_value());
    if (h) {
      EXPECT_NEAR(h->strength, *c.strength, 1e-4);
    }
  }
  // The page scrolls once, and the first check after the end drops the reveal.
  EXPECT_TRUE(settings::take_scroll_target(at(1.1)));
  EXPECT_FALSE(settings::take_scroll_target(at(1.2)));
  EXPECT_FALSE(settings::take_scroll_target(at(3.31)));
  EXPECT_FALSE(settings::row_highlight("Interface zoom", true, at(3.32)));
}

TEST_F(Reveal, ARowTakesItFromAHeaderAndAnUnseenOneExpires) {
  settings::highlight_row(std::string("Theme"), t0_);
  EXPECT_TRUE(settings::row_highlight("Theme", false, at(0.1)));  // the header, drawn first
  EXPECT_TRUE(settings::row_highlight("Theme", true, at(0.1)));   // the row claims it
  EXPECT_FALSE(settings::row_highlight("Theme", false, at(0.2)));
  EXPECT_TRUE(settings::row_highlight("Theme", true, at(0.2)));
  // Opening a whole page ends it.
  settings::highlight_row(std::nullopt, at(0.3));
  EXPECT_FALSE(settings::row_highlight("Theme", true, at(0.3)));
  // Never drawn within 4 s: gone, so a late row is drawn plainly.
  settings::highlight_row(std::string("Storage"), t0_);
  EXPECT_FALSE(settings::take_scroll_target(at(3.9)));
  EXPECT_FALSE(settings::take_scroll_target(at(4.1)));
  EXPECT_FALSE(settings::row_highlight("Storage", true, at(4.2)));
}

TEST_F(Reveal, TheRevealedRowIsTintedAndReachesFurtherWhileItsTitleStays) {
  settings::highlight_row(std::string("Icon"), t0_);
  Fixture f([&](gui::Window&, gui::App&) {
    std::vector<gui::AnyElement> rows;
    rows.push_back(settings::setting_row("Name", std::nullopt, std::nullopt, false));
    rows.push_back(settings::setting_row("Icon", std::nullopt, std::nullopt, true));
    return gui::AnyElement(gui::div().id("card").w(px(400)).flex_col().child(settings::card(std::move(rows))));
  });
  const auto& p = ui::pal();
  auto card = f.bounds("card");
  std::optional<gui::DeviceBounds> tinted;
  for (const auto& q : f.w->scene().quads())
    if (!q.background.is_transparent() && views_test::same_color(q.background.solid, ui::with_alpha(p.accent, 0.12f)))
      tinted = q.bounds;
  ASSERT_TRUE(tinted);
  // The card's padding is 16 px; the tint covers it on both sides.
  EXPECT_NEAR(tinted->origin.x, card.origin.x.value + 1, 0.5);
  EXPECT_NEAR(tinted->size.width, card.size.width.value - 2, 0.5);
  // Both titles start at the same x: 1 px of border and the card's 16 px padding in.
  float row_split = card.origin.y.value + 1 + 66;
  std::optional<float> first_x, second_x;
  for (const auto& s : f.w->scene().monochrome_sprites()) {
    if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
    auto& x = s.bounds.origin.y < row_split ? first_x : second_x;
    x = std::min(x.value_or(1e9f), s.bounds.origin.x);
  }
  ASSERT_TRUE(first_x && second_x);
  EXPECT_NEAR(*first_x, *second_x, 0.5);
  EXPECT_NEAR(*first_x, card.origin.x.value + 17, 1.0);
}

}  // namespace
