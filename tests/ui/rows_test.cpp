// Rows, icons and status marks as drawn.
#include <cmath>
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace ui;

// The sprite's source is a variant, and std::get throws if it does not hold an SVG key. Pass only
// sprites that were drawn from an SVG.
uint8_t turns_of(const gui::MonochromeSprite& s) { return std::get<gui::SvgKey>(s.source).quarter_turns; }

// The leading glyph starts 12 px in, plus 12 px for each level: depth 0 gives 12, depth 1 gives 24
// and depth 3 gives 48.
TEST(TreeRow, IndentAndCarets) {
  struct Case {
    uint32_t depth;
    TreeLeading leading;
    float pad;
    int carets;
    // Quarter turns of the caret. TreeFolder{true} and a TreeIcon starting with 1 leave it
    // unturned, TreeFolder{false} and a TreeIcon starting with 0 turn it once, and a TreeIcon
    // starting with 2 has no caret, so the turns of that case are not read.
    uint8_t turns;
  } cases[] = {
      {0, TreeFolder{true}, 12, 1, 0},
      {3, TreeFolder{false}, 48, 1, 1},
      {1, TreeIcon{0, pal().done, "check"}, 24, 1, 1},
      {1, TreeIcon{1, pal().done, "check"}, 24, 1, 0},
      {1, TreeIcon{2, pal().done, "check"}, 24, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().w(px(300)).flex_col().child(tree_row("row", truncated_label("src"), c.depth, c.leading)));
    });
    auto row = f.bounds("row");
    EXPECT_EQ(row.size.height, px(28));
    auto glyphs = views_test::svgs(f.w->scene(), std::holds_alternative<TreeFolder>(c.leading) ? "icons/folder.svg" : "icons/check.svg");
    ASSERT_EQ(glyphs.size(), 1u);
    // Measured from the row's own left edge, so the result does not depend on where the row sits
    // in the window.
    EXPECT_FLOAT_EQ(glyphs[0].bounds.origin.x - row.origin.x.value, c.pad);
    auto carets = views_test::svgs(f.w->scene(), "icons/caret.svg");
    // Has to be an ASSERT: the lines below index the first caret.
    ASSERT_EQ(carets.size(), std::size_t(c.carets));
    if (c.carets) {
      EXPECT_EQ(turns_of(carets[0]), c.turns);
      // The label takes the rest of the row, so the caret sits at its right end (0.75 rem in).
      EXPECT_FLOAT_EQ(carets[0].bounds.origin.x + carets[0].bounds.size.width, row.origin.x.value + 300 - 12);
    }
  }
}

// The label is too long for its 120 px parent. The label must give way, not the chevron, which has
// to end inside the button.
TEST(DropdownTrigger, CutsItsLabelAndKeepsTheChevron) {
  for (bool chevron : {true, false}) {
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().w(px(120)).flex().child(
          chevron_button("pick", icon("user", pal().fg, 14), gui::SharedString("A very long workspace name"), chevron)));
    });
    auto b = f.bounds("pick");
    EXPECT_LE(b.size.width, px(120));
    auto chev = views_test::svgs(f.w->scene(), "icons/chevron-down.svg");
    ASSERT_EQ(chev.size(), chevron ? 1u : 0u);
    if (chevron) {
      EXPECT_LE(chev[0].bounds.origin.x + chev[0].bounds.size.width, b.origin.x.value + b.size.width.value);
    }
    // The drawn text has no blanks, so it is compared with the label written without them: a cut
    // label has fewer than its 22 characters.
    EXPECT_LT(views_test::all_text(f.w->scene()).size(), std::string("Averylongworkspacename").size());
  }
}

TEST(PropertyRow, ReportsItsBoundsAfterEveryLayout) {
  // The row writes its bounds into this shared cell, which lets code outside the element tree read
  // them after a draw.
  auto cell = std::make_shared<gui::Bounds<gui::Pixels>>();
  int values = 1;
  Fixture f([&](gui::Window&, gui::App&) {
    auto row = property_row("issue-labels", cell).w(px(200)).child("Labels");
    // `values` is captured by reference, so a redraw rebuilds the row with the new count. Six
    // values of 60 px need 360 px and cannot fit on one line of a 200 px row.
    for (int i = 0; i < values; ++i) row.child(gui::div().w(px(60)).h(px(20)).child("x"));
    return gui::AnyElement(gui::div().flex_col().child(std::move(row)));
  });
  EXPECT_EQ(*cell, f.bounds("issue-labels"));
  EXPECT_EQ(cell->size.height, px(28));
  values = 6;  // the values wrap onto more lines: the row grows and the cell follows
  f.redraw();
  EXPECT_GT(cell->size.height, px(28));
  EXPECT_EQ(*cell, f.bounds("issue-labels"));
}

// Ids are matched exactly: "claude" has a picture, but "Claude" and "claude-code" fall to the
// terminal icon, as does an empty id. Asked for 28 px, a logo fills it, while the generic icons
// are drawn at 12 px.
TEST(ToolLogo, ByToolId) {
  views_test::ZoomScope z(100);
  struct Case {
    const char* tool;
    const char* svg;  // the SVG drawn, or null for a picture
    float size;
  } cases[] = {
      {"codex", "logos/codex.svg", 28}, {"aider", "icons/bot.svg", 12}, {"commandcode", "icons/bot.svg", 12},
      {"Claude", "icons/terminal.svg", 12}, {"claude-code", "icons/terminal.svg", 12}, {"", "icons/terminal.svg", 12},
      {"claude", nullptr, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().child(tool_logo(c.tool, 28))); });
    if (c.svg) {
      auto s = views_test::svgs(f.w->scene(), c.svg);
      ASSERT_EQ(s.size(), 1u);
      EXPECT_EQ(s[0].bounds.size.width, c.size);
    } else {
      // Pictures go into the polychrome list and not among the tinted SVG sprites, so they have to
      // be looked up there.
      ASSERT_EQ(f.w->scene().polychrome_sprites().size(), 1u);  // drawn in its own colours
      EXPECT_EQ(f.w->scene().polychrome_sprites()[0].bounds.size.width, c.size);
    }
  }
}

// The logos drawn in their own colours stay visible on the dark and on the light theme: their ink
// stands out from the page and panel backgrounds (a contrast of 3 or more, as for graphics).
TEST(ToolLogo, PicturesAreVisibleOnBothThemes) {
  views_test::ZoomScope z(100);
  // Relative luminance of an sRGB colour with channels from 0 to 1: each channel is made linear
  // first, then weighted. White gives 1 and black 0.
  auto luminance = [](float r, float g, float b) {
    auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(r) + 0.7152f * lin(g) + 0.0722f * lin(b);
  };
  // The larger luminance goes on top, so the order of the arguments does not matter. White on
  // black gives 1.05 / 0.05 = 21, and equal colours give 1.
  auto contrast = [](float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); };
  for (bool light : {false, true}) {
    for (const char* tool : {"claude", "gemini", "kimi", "opencode", "antigravity", "gitlab"}) {
      SCOPED_TRACE(std::string(tool) + (light ? " light" : " dark"));
      Fixture f([&](gui::Window&, gui::App&) {
        // GitLab is a forge and not a tool, so its logo comes from an address. forge_logo returns
        // an optional, which is dereferenced here because this address is known to have a logo.
        if (std::string_view(tool) == "gitlab") return gui::AnyElement(gui::div().child(*forge_logo("https://gitlab.com/a/b", 28)));
        return gui::AnyElement(gui::div().child(tool_logo(tool, 28)));
      }, light);
      ASSERT_EQ(f.w->scene().polychrome_sprites().size(), 1u);
      const auto& image = std::get<std::shared_ptr<const gui::RenderImage>>(f.w->scene().polychrome_sprites()[0].source);
      ASSERT_TRUE(image);
      // The mean colour of the ink (the pixels at least half opaque).
      double r = 0, g = 0, b = 0;
      std::size_t n = 0;
      // Four bytes make a pixel, with alpha last. The bound i + 3 keeps the loop from reading a
      // partial pixel at the end.
      for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
        if (image->rgba[i + 3] < 128) continue;
        r += image->rgba[i], g += image->rgba[i + 1], b += image->rgba[i + 2], ++n;
      }
      // Guards the divisions below: a picture without a single pixel of ink would divide by zero.
      ASSERT_GT(n, 0u);
      // The sums are of bytes, so each mean is divided by 255 to reach the 0 to 1 range luminance
      // expects: a mean of 204 becomes 0.8.
      float ink = luminance(float(r / n / 255), float(g / n / 255), float(b / n / 255));
      // pal() is read only after the fixture was built, because the window sets the palette for
      // the theme being tested.
      for (gui::Hsla bg : {pal().app, pal().panel}) {
        gui::Rgba c = bg.to_rgba();
        EXPECT_GE(contrast(ink, luminance(c.r, c.g, c.b)), 3.0f);
      }
    }
  }
}

TEST(BadgedIcon, BoxAndBadgePlacement) {
  views_test::ZoomScope z(200);
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(20)).flex().child(gui::div().id("box").child(
        badged_icon(icon("bot", pal().fg, 24), status_dot(1, 14), pal().app))).child(gui::div().id("next").size(px(4))));
  });
  auto box = f.bounds("box");
  EXPECT_EQ(box.size.width, px(28 + 6));  // 14 × zoom and a 3 × zoom right margin
  auto dot = views_test::svgs(f.w->scene(), "icons/status-working.svg");
  ASSERT_EQ(dot.size(), 1u);
  // The 22 px holder sticks out 8 px right and 6 px below the 28 px box; the dot is centred in it.
  float holder_right = box.origin.x.value + 28 + 8, holder_bottom = box.origin.y.value + 28 + 6;
  // Half of the 14 px dot is 7 and half of the 22 px holder is 11, so both sides name the same
  // centre. With the box at x = 20 the holder ends at 56, the centre is 45 and the dot starts at
  // 38.
  EXPECT_FLOAT_EQ(dot[0].bounds.origin.x + 7, holder_right - 11);
  EXPECT_FLOAT_EQ(dot[0].bounds.origin.y + 7, holder_bottom - 11);
}

// At most three dots are drawn and the rest become a number: five working agents give three dots
// and "+2".
TEST(AgentMarker, DotsOverflowAndNothingForNoAgents) {
  api::AgentCounts five;
  five.working = 5;
  api::AgentCounts mixed;
  mixed.blocked = 1;
  mixed.done = 1;
  api::AgentCounts none;
  // No agents means an empty optional and not an empty element, so a caller has to test the result
  // before dereferencing it.
  EXPECT_FALSE(agent_marker(none));
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().flex_col().child(*agent_marker(five)).child(*agent_marker(mixed)));
  });
  EXPECT_TRUE(f.w->bounds_of("agent-marker-5 working"));
  EXPECT_TRUE(f.w->bounds_of("agent-marker-1 needs you \u00b7 1 done"));
  // All three belong to the first marker, since the second has no working agents.
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/status-working.svg").size(), 3u);
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("agent-marker-5 working")), "+2");
  // Blocked first, then done; the dots overlap by 6 px.
  auto blocked = views_test::svgs(f.w->scene(), "icons/status-blocked.svg");
  auto done = views_test::svgs(f.w->scene(), "icons/status-done.svg");
  ASSERT_EQ(blocked.size(), 1u);
  ASSERT_EQ(done.size(), 1u);
  // A step of 10 px together with the 6 px overlap means each dot takes 16 px.
  EXPECT_FLOAT_EQ(done[0].bounds.origin.x - blocked[0].bounds.origin.x, 10);
}

TEST(Flash, CoversItsRowWithATintKeyedByItsSequence) {
  for (bool steady : {true, false}) {
    SCOPED_TRACE(steady);
    // Filled in while the page is drawn, when the window's palette is in force; read earlier,
    // pal() could belong to another theme.
    gui::Hsla want{};  // the palette the flash is built with
    Fixture f([&](gui::Window&, gui::App&) {
      want = with_alpha(pal().done, 0.22f);
      return gui::AnyElement(gui::div().p(px(10)).child(
          gui::div().id("row").relative_().w(px(200)).h(px(28)).child(flash("r1", FlashMark{1, 2}, steady))));
    });
    const auto row = f.bounds("row");
    // Finds the flash by shape: a visible quad with exactly the row's bounds. The row has no
    // background of its own, so nothing else matches, and a tint that missed an edge would give
    // nullopt.
    auto tint = [&]() -> std::optional<gui::Rgba> {
      for (const auto& q : f.w->scene().quads())
        if (q.bounds.origin.x == row.origin.x.value && q.bounds.origin.y == row.origin.y.value && q.bounds.size.width == row.size.width.value &&
            q.bounds.size.height == row.size.height.value && !q.background.is_transparent())
          return q.background.solid;
      return std::nullopt;
    };
    // The done colour at 22 %, over the whole row.
    ASSERT_TRUE(tint());
    // No time has passed since the first draw, so the fading flash is still at its full 22 % and
    // both variants must match.
    EXPECT_TRUE(views_test::same_color(*tint(), want));
    // The fading one is keyed by the row and the sequence, so a new sequence starts it afresh.
    EXPECT_EQ(f.w->bounds_of("flash-r1-1").has_value(), !steady);
  }
  // The fade follows 1 - (1 - t)^5, fast at first and slow at the end. Halfway through, 0.5^5 =
  // 0.03125 of the tint is left, an alpha of about 0.0069.
  EXPECT_FLOAT_EQ(flash_alpha(0.5f), 0.22f * (1 - (1 - std::pow(0.5f, 5.0f))));
}

TEST(StatusDots, KindsAndColours) {
  using P = theme::ThemePalette;
  struct Case {
    StatusDotKind kind;
    const char* icon;
    // A pointer to a palette member and not a colour, so the table can be built before the window
    // has chosen its palette; the colour is looked up at the end.
    gui::Hsla P::*color;
  } cases[] = {{StatusDotKind::Blocked, "icons/status-blocked.svg", &P::blocked}, {StatusDotKind::Working, "icons/status-working.svg", &P::in_progress},
               {StatusDotKind::Queued, "icons/status-queued.svg", &P::queued}, {StatusDotKind::Background, "icons/status-background.svg", &P::background},
               {StatusDotKind::Done, "icons/status-done.svg", &P::done}, {StatusDotKind::Idle, "icons/status-idle.svg", &P::status_backlog_glyph}};
  Fixture f([&](gui::Window&, gui::App&) {
    auto row = gui::div().flex();
    for (const Case& c : cases) row.child(status_dot_for(c.kind, 9));
    return gui::AnyElement(std::move(row));
  });
  const theme::ThemePalette p = pal();  // the one the window set
  for (const Case& c : cases) {
    auto s = views_test::svgs(f.w->scene(), c.icon);
    // All six dots share one scene, so a count of one also shows that no two kinds draw the same
    // icon.
    ASSERT_EQ(s.size(), 1u) << c.icon;
    EXPECT_TRUE(views_test::same_color(s[0].color, p.*c.color)) << c.icon;
  }
}

TEST(RoundIconButton, DisabledIsDimAndInert) {
  Fixture f([](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(40)).flex().gap(px(8))
                               .child(round_icon_button("on", "play", true, true, "Run"))
                               .child(round_icon_button("off", "stop", false, false, "Stop")));
  });
  EXPECT_EQ(f.bounds("on").size.width, px(28));
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("on"), pal().control_active));
  EXPECT_FLOAT_EQ(views_test::svgs(f.w->scene(), "icons/stop.svg").at(0).opacity, 0.4f);
  // The disabled button must not react to the pointer: after the redraw its area has no hover
  // fill.
  f.w->simulate_hover("off");
  f.redraw();
  EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds("off"), pal().hover));
}

// The noun follows the host, unless the last flag is set, which gives "update to review" for
// either. Badge states are matched with their case: "open" is neutral, "OPEN" has the done colour,
// and a draft is faint even when "OPEN".
TEST(PullRequestMarks, ChipTooltipNumberAndColours) {
  const theme::ThemePalette p = pal();  // a copy: each window sets the palette anew
  EXPECT_EQ(pull_request_chip_tooltip("https://gitlab.com/a/b/-/merge_requests/3", "merged", false), "Merged merge request");
  EXPECT_EQ(pull_request_chip_tooltip("https://github.com/a/b/pull/3", "draft", false), "Draft pull request");
  EXPECT_EQ(pull_request_chip_tooltip("https://github.com/a/b/pull/3", "draft", true), "Draft update to review");
  EXPECT_EQ(pull_request_state_color("draft"), p.fg_subtle);
  api::PullRequestBadge b;
  b.state = "open";
  EXPECT_EQ(pull_request_badge_color(b), p.fg_subtle);
  b.state = "OPEN";
  EXPECT_EQ(pull_request_badge_color(b), p.done);
  b.is_draft = true;
  EXPECT_EQ(pull_request_badge_color(b), p.fg_faint);
  // The largest 32-bit unsigned value. It would come out as -1 if it passed through a signed type
  // on its way to the text.
  b.number = 4294967295u;
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().flex().gap(px(8))
                               .child(pull_request_number(b))
                               .child(pull_request_chip("pr-gh", "https://github.com/a/b/pull/3", "open", p.app, std::nullopt, false))
                               .child(pull_request_chip("pr-other", "https://example.org/a/b/pull/3", "closed", p.app, std::nullopt, false)));
  });
  // The chips add no text of their own, so the number is all there is.
  EXPECT_EQ(views_test::all_text(f.w->scene()), "4294967295");
  EXPECT_EQ(views_test::svgs(f.w->scene(), "logos/github.svg").size(), 1u);
  // Without a logo the chip is the bare 14 px icon in the state colour.
  auto icons = views_test::svgs(f.w->scene(), "icons/pull-request.svg");
  // One icon beside the number, one as a badge on the GitHub mark, and one standing alone for the
  // host without a logo.
  ASSERT_EQ(icons.size(), 3u);
  int bare = 0, badges = 0;
  for (const auto& s : icons) {
    if (views_test::same_color(s.color, p.closed) && s.bounds.size.width == 14) ++bare;
    // The chip was given lower-case "open" and still has the done colour, unlike the badge colour
    // above, which needs "OPEN".
    if (views_test::same_color(s.color, p.done) && s.bounds.size.width == 9) ++badges;  // on the GitHub mark
  }
  EXPECT_EQ(bare, 1);
  EXPECT_EQ(badges, 1);
}

}  // namespace

namespace {

// Both the row and the glyph inside it have a tooltip. Over the glyph only the agent's may show,
// and glyph_hovered() is the flag that reports the pointer is there.
TEST(GlyphHolder, HoverFlagAndTheAgentTooltip) {
  agent_status::AgentSummary s{"Claude Code", "Working: Editing main.rs", std::nullopt};
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(40)).child(
        gui::div().id("row").w(px(300)).h(px(28)).flex().items_center().tooltip(sidebar_tooltip("Row tooltip"))
            .child(entity_icon::glyph(tool_logo("codex", 14), "glyph.tab.t1", s))));
  });
  f.w->simulate_hover("glyph.tab.t1");
  EXPECT_TRUE(glyph_hovered());
  f.t.advance_clock(std::chrono::seconds(2));
  f.redraw();
  std::string shown = views_test::all_text(f.w->scene());
  EXPECT_NE(shown.find("ClaudeCode"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Rowtooltip"), std::string::npos) << shown;
  // Pressing a button on the glyph clears the flag, so the row's tooltip works again.
  f.w->simulate_mouse_down(f.w->center_of("glyph.tab.t1"));
  EXPECT_FALSE(glyph_hovered());
  f.w->simulate_mouse_up(f.w->center_of("glyph.tab.t1"));
  // Moves the pointer off the glyph, so the flag is down when the test ends and later tests start
  // without it.
  f.w->simulate_mouse_move({px(600), px(600)});
  EXPECT_FALSE(glyph_hovered());
}

// The caller owns the handle, so the scroll position survives redraws that rebuild the content,
// and it can be read from outside the column.
TEST(ScrollColumn, ScrollsItsContentWithTheCallersHandle) {
  gui::ScrollHandle handle;
  Fixture f([&](gui::Window&, gui::App&) {
    auto content = gui::div().flex().flex_col();
    // flex_none keeps each row at 30 px; otherwise the rows could shrink to fit the column and
    // leave nothing to scroll.
    for (int i = 0; i < 50; ++i) content.child(gui::div().h(px(30)).flex_none().child("Setting"));
    return gui::AnyElement(gui::div().w(px(300)).h(px(200)).flex().flex_col().child(scroll_column("settings-scroll", handle, std::move(content))));
  });
  EXPECT_EQ(f.bounds("settings-scroll").size.height, px(200));
  f.w->simulate_scroll("settings-scroll", gui::ScrollDelta::of_pixels(px(0), px(-120)));
  f.redraw();
  // The signs are opposite: a wheel delta of -120 moves the content to an offset of +120.
  EXPECT_FLOAT_EQ(handle.offset().y.value, 120);
  // The furthest offset is content less viewport: 1500 - 200 = 1300.
  EXPECT_FLOAT_EQ(handle.max_offset().height.value, 50 * 30 - 200);
}

}  // namespace

namespace {

TEST(StatefulText, TheCellHoldsTheLaidOutTextForHitTests) {
  // 5 px per character: "alpha beta " fits 60 px, "gamma" wraps onto the second line.
  struct Case {
    bool centred;
    // Centring leaves (60 - 25) / 2 = 17.5 px before the five characters of "gamma".
    float second_line_x;  // where "gamma" starts inside the box
  } cases[] = {{false, 0}, {true, 17.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centred);
    gui::SharedTextLayout cell, other;
    Fixture f([&](gui::Window&, gui::App&) {
      auto text = stateful_text("alpha beta gamma");
      // The cell has to be taken before the text is moved into the box; it is then filled in by
      // the layout.
      cell = text.layout_cell();
      // This text is never put into the page, so its cell exists but is never laid out.
      other = stateful_text("x").layout_cell();
      auto box = gui::div().id("box").w(px(60)).text_size(px(10)).line_height(px(14)).child(std::move(text));
      if (c.centred) box.text_center();
      return gui::AnyElement(std::move(box));
    });
    ASSERT_TRUE(cell);
    EXPECT_NE(cell, other);  // every call makes its own cell
    EXPECT_FALSE(other->laid_out());
    ASSERT_TRUE(cell->laid_out());
    auto box = f.bounds("box");
    EXPECT_EQ(cell->bounds, box);
    EXPECT_EQ(cell->line_count(), 2u);
    // The "m" of "gamma": third character of the second line.
    gui::Point<gui::Pixels> on_m{box.left() + px(c.second_line_x + 12), box.top() + px(20)};
    // "alpha beta " takes indices 0 to 10, so "g" is 11, "a" 12 and "m" 13. The point lies 12 px
    // into the line, inside the "m", which covers 10 to 15 px.
    EXPECT_EQ(cell->index_at(on_m), 13u);
    auto at = cell->position_of(13);
    ASSERT_TRUE(at);
    // position_of gives the character's top left corner: two characters of 5 px along, and one 14
    // px line down.
    EXPECT_FLOAT_EQ(at->x.value, box.left().value + c.second_line_x + 10);
    EXPECT_FLOAT_EQ(at->y.value, box.top().value + 14);
    // Past the end of a line and below the text there is no character.
    EXPECT_FALSE(cell->index_at({box.left() + px(c.second_line_x + 27), box.top() + px(20)}));
    // Two lines end at 28 px, so a point at 40 px is below the text. It returns nothing instead of
    // the nearest character.
    EXPECT_FALSE(cell->index_at({box.left() + px(2), box.top() + px(40)}));
  }
}

}  // namespace
