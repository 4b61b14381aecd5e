// One pane's box of the sidebar's layout preview: its place, mark, colours and label.
#include "../support/ui_fixture.h"
#include "views/context_panel/pane_cell.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using sidebar::PanePreview;

// Draws one pane's cell inside a 200 by 120 area in its own window. The draw callback reads `pane`
// through `this`, so `pane` is set before the fixture is built, and a Cell must stay where it was
// constructed.
struct Cell {
  PanePreview pane;
  std::optional<views_test::Fixture> f;
  explicit Cell(PanePreview p) : pane(std::move(p)) {
    f.emplace([this](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().id("area").relative_().w(ui::zpx(200)).h(ui::zpx(120))
                                 .child(sidebar::layout_preview_cell(ui::pal(), pane).id("cell")));
    });
  }
  // The cell's box measured from the area's corner, so expectations don't depend on where the
  // window puts the area.
  gui::Bounds<gui::Pixels> at() {
    auto c = f->bounds("cell"), a = f->bounds("area");
    return {{c.origin.x - a.origin.x, c.origin.y - a.origin.y}, c.size};
  }
};

TEST(PaneCell, PlacedByItsFractionsAndScaledByTheZoom) {
  PanePreview p{"right", std::nullopt, std::nullopt, 0.5f, 0, 0.5f, 1, false, false, std::nullopt};
  {
    // Left and width are 0.5 of 200, so 100 each; the full height is 120.
    Cell c(p);
    EXPECT_EQ(c.at(), (gui::Bounds<gui::Pixels>{{px(100), px(0)}, {px(100), px(120)}}));
  }
  // A lower pane is placed by its top fraction of the preview's height.
  PanePreview low{"low", std::nullopt, std::nullopt, 0, 0.5f, 1, 0.5f, false, false, std::nullopt};
  {
    Cell c(low);
    EXPECT_EQ(c.at(), (gui::Bounds<gui::Pixels>{{px(0), px(60)}, {px(200), px(60)}}));
  }
  // The zoom must be set before the cells below are built and drawn. At 200 percent the area is
  // 400 by 240, so half the width is 200 and half the height 120.
  views_test::ZoomScope zoom(200);
  Cell c(p);
  EXPECT_EQ(c.at(), (gui::Bounds<gui::Pixels>{{px(200), px(0)}, {px(200), px(240)}}));
  Cell d(low);
  EXPECT_EQ(d.at(), (gui::Bounds<gui::Pixels>{{px(0), px(120)}, {px(400), px(120)}}));
}

TEST(PaneCell, TheMarkByToolFileOrNeither) {
  struct Case {
    std::optional<std::string> file, tool;
    std::optional<ui::StatusDotKind> state;
    const char* svg;  // an icon asset the mark draws, or "" for a logo
  };
  const Case cases[] = {
      {"main.cpp", std::nullopt, std::nullopt, ""},
      {std::nullopt, std::nullopt, std::nullopt, "icons/terminal.svg"},
  };
  for (const auto& k : cases) {
    Cell c({"pane", k.file, k.tool, 0, 0, 1, 1, false, false, k.state});
    // An empty `svg` can only be checked by the terminal icon's absence; otherwise exactly one
    // such icon must be painted.
    if (*k.svg) EXPECT_EQ(views_test::svgs(c.f->w->scene(), k.svg).size(), 1u) << k.svg;
    else EXPECT_TRUE(views_test::svgs(c.f->w->scene(), "icons/terminal.svg").empty());
  }
}

// A tool's logo carries its agent's status dot only when the pane has a state.
TEST(PaneCell, AToolsLogoIsBadgedOnlyWithAState) {
  // Counts the quads of the whole scene. The pane is the same on each call but for its state, so
  // any extra quads come from the badge.
  auto painted = [](std::optional<ui::StatusDotKind> state) {
    Cell c({"pane", std::nullopt, std::string("claude"), 0, 0, 1, 1, false, false, state});
    return c.f->w->scene().quads().size();
  };
  const std::size_t bare = painted(std::nullopt);
  EXPECT_GT(painted(ui::StatusDotKind::Working), bare);
  EXPECT_GT(painted(ui::StatusDotKind::Done), bare);
}

// The colours of the inner box's border, as painted.
std::vector<gui::Rgba> borders_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  // Keeps quads with a left border that start inside the area's left and top edges and end by its
  // right edge, give or take half a pixel. The bottom edge isn't compared.
  std::vector<gui::Rgba> out;
  for (const auto& q : scene.quads())
    if (q.border_widths.left > 0 && q.bounds.origin.x >= area.origin.x.value && q.bounds.origin.y >= area.origin.y.value &&
        q.bounds.origin.x + q.bounds.size.width <= area.right().value + 0.5f)
      out.push_back(q.border_colors.left);
  return out;
}

TEST(PaneCell, AttentionTintsAndTheAccentBorderWins) {
  const auto& p = ui::pal();
  struct Case {
    bool accented, attention;
    gui::Hsla border, fill;
  };
  // The two flags act separately on the fill: attention alone decides it. For the border, accent
  // comes first, then attention, then the plain menu line.
  const Case cases[] = {
      {false, false, p.menu_line, p.app},
      {false, true, p.blocked, ui::with_alpha(p.blocked, 0.15f)},
      {true, false, p.accent, p.app},
      {true, true, p.accent, ui::with_alpha(p.blocked, 0.15f)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "accented " << k.accented << " attention " << k.attention);
    Cell c({"pane", std::nullopt, std::nullopt, 0, 0, 1, 1, k.accented, k.attention, std::nullopt});
    EXPECT_TRUE(views_test::has_fill_in(c.f->w->scene(), c.f->bounds("cell"), k.fill));
    auto borders = borders_in(c.f->w->scene(), c.f->bounds("cell"));
    // Stops the test here unless there is exactly one border, since `borders[0]` is read next.
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_TRUE(views_test::same_color(borders[0], k.border));
  }
}

TEST(PaneCell, ALongLabelIsCutAndKeepsTheMarkInTheBox) {
  // At 0.3 of each side the box is only 60 by 36, far too narrow for 80 wide letters. With no file
  // or tool, the mark is the terminal icon.
  Cell c({std::string(80, 'w'), std::nullopt, std::nullopt, 0, 0, 0.3f, 0.3f, false, false, std::nullopt});
  auto box = c.f->bounds("cell");
  auto text = views_test::text_in(c.f->w->scene(), box);
  EXPECT_LT(text.size(), 80u);
  EXPECT_EQ(views_test::svgs(c.f->w->scene(), "icons/terminal.svg").size(), 1u);
}

}  // namespace
