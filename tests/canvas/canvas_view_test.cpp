// The canvas as a user meets it: counts, fitting, the tools, panning, zooming and dragging cards.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <tuple>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "views_fixture.h"
#include "state/lookups.h"
#include "views/canvas/canvas_paint.h"
#include "views/canvas/card_view.h"
#include "state/canvas/prefs.h"
#include "state/canvas/provenance.h"
#include "views/menu/menu.h"

namespace {

using namespace canvas_view_test;
using gui::px;


TEST(CanvasView, StatusRowCountsAgentsAndTheChip) {
  Bench b;
  EXPECT_FALSE(b.shown("canvas-empty"));  // nothing loaded yet: no empty state
  b.show({});
  EXPECT_TRUE(b.shown("canvas-empty"));
  EXPECT_NE(scene_text(*b.w, "canvas-empty").find("Noagentsrunning"), std::string::npos);

  b.show({space({agent("a", CardState::Idle)})});
  EXPECT_FALSE(b.shown("canvas-empty"));
  EXPECT_EQ(scene_text(*b.w, "canvas-count"), "1agent");
  EXPECT_FALSE(b.shown("canvas-working"));
  EXPECT_FALSE(b.shown("canvas-needs-you"));

  CanvasCard shell = agent("sh", CardState::Terminal);
  b.show({space({agent("a", CardState::Working), agent("b", CardState::Working), agent("c", CardState::Blocked), shell})});
  EXPECT_EQ(scene_text(*b.w, "canvas-count"), "3agents");
  EXPECT_EQ(scene_text(*b.w, "canvas-working"), "2working");
  EXPECT_NE(scene_text(*b.w, "canvas-needs-you").find("1needsyou"), std::string::npos);
  // The chip's menu reveals and selects the waiting agent.
  b.w->simulate_click("canvas-needs-you");
  b.redraw();
  b.w->simulate_click("menu-row-Agent c");
  b.redraw();
  EXPECT_EQ(b.state().selected, "tab:c");

  // The same cards again with other states: the counts and the chip's menu follow.
  b.show({space({agent("a", CardState::Blocked), agent("b", CardState::Working), agent("c", CardState::Idle), shell})});
  EXPECT_EQ(scene_text(*b.w, "canvas-working"), "1working");
  b.t.advance_clock(std::chrono::seconds(1));  // no repeat of the click that chose from the last menu
  b.w->simulate_click("canvas-needs-you");
  b.redraw();
  EXPECT_FALSE(b.shown("menu-row-Agent c"));
  EXPECT_TRUE(b.shown("menu-row-Agent a"));
  b.w->simulate_click("menu-row-Agent a");
  b.redraw();
  EXPECT_EQ(b.state().selected, "tab:a");
}

// A double click on the chip leaves the one menu its first click opened: the second press does not
// close it and its click does not open another, at any interface zoom (the menu hangs 12 px below
// the click whatever the zoom).
TEST(CanvasView, ADoubleClickOnTheChipOpensItsMenuOnceAtEveryZoom) {
  for (std::uint32_t percent : {50u, 100u, 150u}) {
    SCOPED_TRACE(percent);
    views_test::ZoomScope zoom(percent);
    Bench b;
    b.show({space({agent("a", CardState::Blocked)})});
    b.w->simulate_click("canvas-needs-you", gui::MouseButton::Left, 1);
    b.redraw();
    ASSERT_TRUE(b.shown("menu-row-Agent a"));
    b.w->simulate_click("canvas-needs-you", gui::MouseButton::Left, 2);
    b.redraw();
    EXPECT_TRUE(b.shown("menu-row-Agent a"));
    EXPECT_TRUE(b.state().menu_open());
  }
}

// The canvas's own controls are sized like the rest of the interface: at 150 % the top bar, its
// choices and the tool buttons grow with the text instead of clipping it.
TEST(CanvasView, TheTopBarAndToolsFollowTheInterfaceZoom) {
  for (std::uint32_t percent : {50u, 100u, 150u}) {
    SCOPED_TRACE(percent);
    views_test::ZoomScope zoom(percent);
    const float z = static_cast<float>(percent) / 100;
    Bench b;
    b.show({space({agent("a", CardState::Blocked)})});
    EXPECT_FLOAT_EQ(b.bounds("canvas-top-bar").size.height.value, 44 * z);
    EXPECT_FLOAT_EQ(b.bounds("canvas-layout-grid").size.height.value, 24 * z);
    EXPECT_FLOAT_EQ(b.bounds("canvas-needs-you").size.height.value, 24 * z);
    EXPECT_FLOAT_EQ(b.bounds("canvas-fit").size.width.value, 28 * z);
    EXPECT_FLOAT_EQ(b.bounds("canvas-grab").size.height.value, 28 * z);
  }
}

// The text painted over an area, counting only glyphs their clip lets show.
std::string visible_text(gui::TestWindow& w, gui::Bounds<gui::Pixels> area) {
  const gui::Scene& scene = w.scene();
  const float s = w.window().scale_factor();
  std::vector<std::pair<float, char>> shown;
  for (const auto& g : scene.monochrome_sprites()) {
    const auto* glyph = std::get_if<gui::RenderGlyphParams>(&g.source);
    if (!glyph) continue;
    const float cx = g.bounds.origin.x + g.bounds.size.width / 2, cy = g.bounds.origin.y + g.bounds.size.height / 2;
    const auto& m = g.content_mask.bounds;
    const bool shows = cx >= m.origin.x && cx < m.origin.x + m.size.width && cy >= m.origin.y && cy < m.origin.y + m.size.height;
    if (shows && area.contains({px(cx / s), px(cy / s)})) shown.emplace_back(cx, static_cast<char>(glyph->glyph));
  }
  std::sort(shown.begin(), shown.end());
  std::string out;
  for (const auto& [x, c] : shown) out += c;
  return out;
}

TEST(CanvasView, ANarrowTopBarCutsTheCountsWhereTheControlsBeginAndKeepsTheChip) {
  Bench b(std::nullopt, {px(480), px(600)});
  b.show({space({agent("a", CardState::Working), agent("b", CardState::Blocked), agent("c", CardState::Blocked)})});
  auto visible_in = [&](gui::Bounds<gui::Pixels> area) { return visible_text(*b.w, area); };
  EXPECT_EQ(visible_in(b.bounds("canvas-layouts")), "GridTreeColumnsFree");
  EXPECT_EQ(visible_in(b.bounds("canvas-modes")), "SimpleExpert");
  EXPECT_LE(b.bounds("canvas-top-left").origin.x.value + b.bounds("canvas-top-left").size.width.value,
            b.bounds("canvas-layouts").origin.x.value);
  // The counts give way first: the chip of the agents that wait stays whole and opens its menu.
  EXPECT_EQ(visible_in(b.bounds("canvas-needs-you")), "2needsyou");
  b.w->simulate_click("canvas-needs-you");
  b.redraw();
  EXPECT_TRUE(b.shown("menu-row-Agent b"));
}

TEST(CanvasView, NeedsYouEntriesAreMarkedAndEachRevealsItsOwnAgent) {
  Bench b;
  b.show({space({agent("a", CardState::Blocked), agent("b", CardState::Working), agent("c", CardState::Blocked)})});
  const auto weak = b.canvas->downgrade();
  EXPECT_TRUE(AgentCanvas::needs_you_menu_items({}, weak).empty());
  // Two agents under one title: each entry hands back its own card.
  const auto entries = AgentCanvas::needs_you_menu_items({{"Fix login", "tab:a"}, {"Fix login", "tab:c"}}, weak);
  ASSERT_EQ(entries.size(), 2u);
  auto choose = [&](const menu::MenuEntry& e) {
    b.t.app().update_window(b.w->id(), [&](gui::Window& w, gui::App& a) { (*e.on_click)(gui::ClickEvent{}, w, a); });
    b.redraw();
  };
  for (const menu::MenuEntry& e : entries) {
    EXPECT_EQ(std::string_view(e.label), "Fix login");
    const auto* mark = e.icon ? std::get_if<menu::icon::Tinted>(&*e.icon) : nullptr;
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->name, "status-blocked");
    EXPECT_FALSE(e.checked);
  }
  choose(entries[1]);
  EXPECT_EQ(b.state().selected, "tab:c");
  choose(entries[0]);
  EXPECT_EQ(b.state().selected, "tab:a");
  // An entry whose canvas is gone does nothing.
  choose(AgentCanvas::needs_you_menu_items({{"Fix login", "tab:c"}}, gui::WeakEntity<AgentCanvas>{}).at(0));
  EXPECT_EQ(b.state().selected, "tab:a");
}

TEST(CanvasView, FitsOnceWhenItHasSizeAndData) {
  Bench b;
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle)})});
  EXPECT_TRUE(b.state().fitted());
  // Simple mode: the content leaves room, so it shows at zoom 1, centred below the top bar.
  EXPECT_FLOAT_EQ(b.state().zoom(), 1);
  const auto card = b.bounds("canvas-card-space:s-web");
  const auto& vp = b.state().viewport();
  EXPECT_NEAR(card.origin.x.value + card.size.width.value / 2, vp.size.width.value / 2, 1);
  // New data does not move the view once fitted.
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>&) {
    c.set_view({5, 7}, 0.8f);
    return 0;
  });
  b.show({space({agent("a", CardState::Working), agent("b", CardState::Idle)})});
  EXPECT_EQ(b.state().pan(), (canvas::Pt{5, 7}));
  // "Fit to window" fits again.
  b.w->simulate_click("canvas-fit");
  b.redraw();
  EXPECT_FLOAT_EQ(b.state().zoom(), 1);
  EXPECT_NE(b.state().pan(), (canvas::Pt{5, 7}));
}

// A resized window fits the canvas again, every card kept in view, until the user moves the view:
// a pan or zoom of theirs stays through a resize.
TEST(CanvasView, AResizedWindowFitsAgainUntilTheUserMovesTheView) {
  Bench b;
  std::vector<CanvasCard> kids;
  for (int i = 0; i < 12; ++i) kids.push_back(agent(std::to_string(i), CardState::Idle));
  b.show({space(kids)});
  auto resize = [&](float w, float h) {
    b.t.platform().windows.back()->resize({px(w), px(h)});
    b.redraw();
  };
  // The whole scene, as drawn (the viewport's origin plus the pan plus the zoom times a point),
  // lies inside the canvas.
  auto all_in_view = [&] {
    const AgentCanvas& c = b.state();
    const auto scene = c.compute_layout().scene;
    const auto& vp = c.viewport();
    const float x0 = c.pan().x + c.zoom() * scene.origin.x, y0 = c.pan().y + c.zoom() * scene.origin.y;
    EXPECT_GE(x0, 0);
    EXPECT_GE(y0, 0);
    EXPECT_LE(x0 + c.zoom() * scene.size.x, vp.size.width.value);
    EXPECT_LE(y0 + c.zoom() * scene.size.y, vp.size.height.value);
  };
  const float wide = b.state().zoom();
  resize(560, 420);
  EXPECT_LT(b.state().zoom(), wide);
  all_in_view();
  resize(1000, 744);
  EXPECT_FLOAT_EQ(b.state().zoom(), wide);
  all_in_view();

  b.w->simulate_scroll("agent-canvas-space.s-web", gui::ScrollDelta::of_lines(0, 1));
  b.redraw();
  const canvas::Pt moved = b.state().pan();
  const float zoom = b.state().zoom();
  resize(700, 500);
  EXPECT_EQ(b.state().pan(), moved);
  EXPECT_FLOAT_EQ(b.state().zoom(), zoom);
}

TEST(CanvasView, FitShrinksLargeContentAndKeepsExpertAtOne) {
  Bench b;
  std::vector<CanvasCard> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(agent(std::to_string(i), CardState::Idle));
  b.show({space(kids)});
  const float z = b.state().zoom();
  EXPECT_LT(z, 1);
  EXPECT_GE(z, 0.1f);
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(true, cx);
    return 0;
  });
  EXPECT_FLOAT_EQ(b.state().zoom(), 1);

  // A low window: the height limits, and the content starts 48 px below the 44 px top bar while
  // it is centred across.
  Bench low(std::nullopt, {px(1000), px(300)});
  low.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle), agent("c", CardState::Idle)})});
  const auto scene = low.state().compute_layout().scene;
  const float lz = low.state().zoom(), w = low.state().viewport().size.width.value;
  EXPECT_NEAR(lz, (300 - 44 - 96) / scene.size.y, 0.001f);
  EXPECT_NEAR(low.state().pan().y + lz * scene.origin.y, 92, 0.5f);
  EXPECT_NEAR(low.state().pan().x + lz * scene.origin.x, (w - lz * scene.size.x) / 2, 0.5f);
  // In expert mode, at zoom 1 the terminals overflow both ways: 48 px from the left, 92 from the top.
  low.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(true, cx);
    return 0;
  });
  const auto big = low.state().compute_layout().scene;
  ASSERT_GT(big.size.y, 300);
  EXPECT_NEAR(low.state().pan().x + big.origin.x, 48, 0.5f);
  EXPECT_NEAR(low.state().pan().y + big.origin.y, 92, 0.5f);
}

// Another program on the same state folder (reached through a symlink, so it keeps its own record
// of the file) chooses the tree; once this program has read the file again, folding a card here
// keeps that layout.
TEST(CanvasView, FoldingKeepsTheLayoutAnotherProgramChose) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  const std::filesystem::path link = b.dir.string() + "-link";
  std::filesystem::create_directories(b.dir);
  std::filesystem::create_directory_symlink(b.dir, link);
  const std::filesystem::path other = link / b.prefs().filename();
  canvas_prefs::load(other);
  canvas_prefs::update(other, [](canvas_prefs::CanvasPrefs& p) { p.layouts["space.s-web"] = "tree"; });
  canvas_prefs::set_canvas_space(b.prefs(), "s-web", true);  // this program reads the file again
  b.w->simulate_click("canvas-fold-space:s-web");
  b.redraw();
  const auto now = canvas_prefs::load(b.prefs());
  EXPECT_EQ(now.layouts.count("space.s-web") ? now.layouts.at("space.s-web") : "", "tree");
  EXPECT_EQ(now.collapsed.count("space.s-web") ? now.collapsed.at("space.s-web") : std::vector<std::string>{},
            (std::vector<std::string>{"space:s-web"}));
  std::filesystem::remove(link);
}

// A layout name the canvas reads as the grid ("grid" itself, another case, an unknown name) is
// dropped at the canvas's next change, as the grid is stored by having no entry.
TEST(CanvasView, TheNextChangeDropsALayoutNameThatReadsAsTheGrid) {
  for (const char* name : {"grid", "Grid", "spiral"}) {
    SCOPED_TRACE(name);
    Bench b;
    b.show({space({agent("a", CardState::Idle)})});
    std::filesystem::create_directories(b.dir);
    std::ofstream(b.prefs()) << R"({"layouts": {"space.s-web": ")" << name << R"(", "space.s-api": "tree"}})";
    canvas_prefs::set_canvas_space(b.prefs(), "s-web", true);  // this program reads the file again
    b.w->simulate_click("canvas-fold-space:s-web");
    b.redraw();
    const auto now = canvas_prefs::load(b.prefs());
    EXPECT_EQ(now.layouts, (std::map<std::string, std::string>{{"space.s-api", "tree"}}));
    EXPECT_EQ(now.collapsed.count("space.s-web"), 1u);
  }
}

TEST(CanvasView, LayoutAndModeChoicesStoreAndRefit) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  b.w->simulate_click("canvas-layout-grid");  // already chosen: nothing is stored
  b.redraw();
  EXPECT_FALSE(std::filesystem::exists(b.prefs()));
  b.w->simulate_click("canvas-layout-columns");
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Columns);
  EXPECT_TRUE(b.shown("canvas-column-blocked"));
  EXPECT_EQ(canvas_prefs::load(b.prefs()).layouts.at("space.s-web"), "columns");
  b.w->simulate_click("canvas-expert");
  b.redraw();
  EXPECT_TRUE(canvas_prefs::load(b.prefs()).expert);
  EXPECT_FALSE(b.shown("canvas-column-other"));
  b.w->simulate_click("canvas-layout-grid");
  b.redraw();
  EXPECT_FALSE(canvas_prefs::load(b.prefs()).layouts.contains("space.s-web"));  // the grid is not written
  // "Reset layout" acts only in the free layout, and goes back to the grid.
  b.w->simulate_click("canvas-layout-free");
  b.redraw();
  b.w->simulate_click("canvas-reset");
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Grid);
  b.w->simulate_click("canvas-layout-tree");
  b.redraw();
  b.w->simulate_click("canvas-reset");
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Tree);
}

// What a frame painted, in a form two frames can be compared by: each primitive's kind and box,
// and each glyph's size and character.
std::vector<std::tuple<int, long, long, long, long, float, std::uint32_t>> picture(gui::TestWindow& w) {
  std::vector<std::tuple<int, long, long, long, long, float, std::uint32_t>> out;
  auto box = [](const gui::DeviceBounds& b) {
    return std::tuple(std::lround(b.origin.x * 8), std::lround(b.origin.y * 8), std::lround(b.size.width * 8), std::lround(b.size.height * 8));
  };
  const gui::Scene& scene = w.scene();
  for (const gui::Quad& q : scene.quads()) out.push_back(std::tuple_cat(std::tuple(0), box(q.bounds), std::tuple(0.f, 0u)));
  for (const gui::PolychromeSprite& s : scene.polychrome_sprites())
    out.push_back(std::tuple_cat(std::tuple(1), box(s.bounds), std::tuple(0.f, 0u)));
  for (const gui::Path& path : scene.paths())
    for (const auto& contour : path.contours)
      for (const gui::DevicePoint& q : contour)
        out.push_back({3, std::lround(q.x * 8), std::lround(q.y * 8), 0, 0, path.stroke_width, static_cast<std::uint32_t>(contour.size())});
  for (const gui::MonochromeSprite& s : scene.monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    out.push_back(std::tuple_cat(std::tuple(2), box(s.bounds), std::tuple(g ? g->font_size : 0.f, g ? static_cast<std::uint32_t>(g->glyph) : 0u)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The sizes of the glyphs painted inside an element.
std::set<float> glyph_sizes(gui::TestWindow& w, std::string_view id) {
  std::set<float> out;
  auto area = w.bounds_of(id);
  if (!area) return out;
  const float s = w.window().scale_factor();
  for (const gui::MonochromeSprite& m : w.scene().monochrome_sprites())
    if (const auto* g = std::get_if<gui::RenderGlyphParams>(&m.source))
      if (area->contains({px((m.bounds.origin.x + m.bounds.size.width / 2) / s), px((m.bounds.origin.y + m.bounds.size.height / 2) / s)}))
        out.insert(std::round(g->font_size * 1000) / 1000);
  return out;
}

void zoom_at(Bench& b, float dy, gui::Point<gui::Pixels> at = {px(300), px(200)}) {
  b.act([dy, at](AgentCanvas& c, gui::Window& w, gui::Context<AgentCanvas>& cx) {
    gui::ScrollWheelEvent e;
    e.position = at;
    e.delta = gui::ScrollDelta::of_lines(0, dy);
    e.modifiers.control = true;
    c.on_scroll_wheel(e, w, cx);
    return 0;
  });
}

void view_at(Bench& b, canvas::Pt pan, float zoom) {
  b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_view(pan, zoom);
    cx.notify();
    return 0;
  });
}

}  // namespace

// Wheel steps in and out through every form of a card: each frame paints what a canvas shown at
// that zoom from the start paints (nothing kept from the zoom before), the text at its form's size.
// Zoomed out, a column's name is still shown whole on one line, not cut by its 28-unit band.
TEST(CanvasView, ColumnHeadersKeepTheirWholeNameWhenZoomedOut) {
  Bench b;
  b.show({space({agent("a", CardState::Blocked), agent("b", CardState::Working)})});
  b.w->simulate_click("canvas-layout-columns");
  b.redraw();
  for (float zoom : {1.f, 0.4f, 0.2f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    view_at(b, {40, 80}, zoom);
    const gui::Bounds<gui::Pixels> head = b.bounds("canvas-column-blocked");
    const float s = b.w->window().scale_factor();
    std::vector<float> lines;  // the centre height of each whole glyph next to the header
    for (const gui::MonochromeSprite& m : b.w->scene().monochrome_sprites()) {
      const float cx = (m.bounds.origin.x + m.bounds.size.width / 2) / s, cy = (m.bounds.origin.y + m.bounds.size.height / 2) / s;
      if (cx < head.origin.x.value || cx > head.origin.x.value + head.size.width.value + 20) continue;
      if (std::abs(cy - (head.origin.y.value + head.size.height.value / 2)) > std::min(48 * zoom, 13.f)) continue;
      const gui::DeviceBounds& mask = m.content_mask.bounds;
      const bool whole = m.bounds.origin.x >= mask.origin.x - 0.5f && m.bounds.origin.y >= mask.origin.y - 0.5f &&
                         m.bounds.origin.x + m.bounds.size.width <= mask.origin.x + mask.size.width + 0.5f &&
                         m.bounds.origin.y + m.bounds.size.height <= mask.origin.y + mask.size.height + 0.5f;
      if (whole) lines.push_back(cy);
    }
    EXPECT_EQ(lines.size(), 9u);  // "Needs you" and its count "1"
    if (!lines.empty()) {
      EXPECT_LT(*std::max_element(lines.begin(), lines.end()) - *std::min_element(lines.begin(), lines.end()), 14 * zoom);
    }
  }

  // With nothing to show, the empty state stands alone: no empty columns under the top bar.
  b.show({});
  EXPECT_TRUE(b.shown("canvas-empty"));
  EXPECT_FALSE(b.shown("canvas-column-blocked"));
  EXPECT_FALSE(b.shown("canvas-column-working"));
}

TEST(CanvasView, EachZoomStepPaintsWhatAFreshCanvasPaintsAtThatZoom) {
  CanvasCard tool = agent("w", CardState::Working, "c-w");
  tool.tool = "claude";
  tool.detail = "Ran the tests";
  const std::vector<CanvasCard> items = {space({agent("a", CardState::Idle), tool})};
  std::vector<api::ConversationSummary> rows(1);
  rows[0].id = "c-w";
  Bench b;
  b.show(items, rows);
  view_at(b, {40, 80}, 0.12f);
  const auto vp = b.state().viewport();
  float card_w = 0;
  for (const canvas::PlacedCard& p : b.state().compute_layout().scene.cards)
    if (p.card->key == "tab:w") card_w = p.w;
  ASSERT_GT(card_w, 0);
  std::set<std::string> forms;
  for (int i = 0; i < 34; ++i) {
    // Around the canvas's origin, so that the cards stay in view.
    zoom_at(b, i < 17 ? 1.f : -1.f, {px(vp.origin.x.value + b.state().pan().x), px(vp.origin.y.value + b.state().pan().y)});
    const float z = b.state().zoom();
    const canvas::Pt pan = b.state().pan();
    SCOPED_TRACE("zoom " + std::to_string(z));
    {
      Bench fresh;
      fresh.show(items, rows);
      view_at(fresh, pan, z);
      EXPECT_EQ(picture(*b.w), picture(*fresh.w));
    }
    const float width = card_w * z;
    const float f = std::min(72 * z, 13.f);
    if (72 * z < 12 && width < 72) {
      forms.insert("box");
      EXPECT_FALSE(b.shown("canvas-card-tab:w"));
    } else if (z < 0.65f) {
      if (width < 72) {
        forms.insert("glyph");
        EXPECT_FALSE(b.shown("canvas-card-tab:w"));  // painted with the others
      } else {
        EXPECT_NEAR(b.bounds("canvas-card-tab:w").size.width.value, width, 0.01);
        const auto sizes = glyph_sizes(*b.w, "canvas-card-tab:w");
        forms.insert("title");
        EXPECT_TRUE(sizes.contains(std::round(f * 1000) / 1000));
        for (float s : sizes) EXPECT_TRUE(std::abs(s - f) < 1e-3f || std::abs(s - 0.92f * f) < 1e-3f) << s;
      }
    } else {
      forms.insert("full");
      EXPECT_EQ(glyph_sizes(*b.w, "canvas-card-head-tab:w"), std::set<float>{std::round(12 * z * 1000) / 1000});
      EXPECT_EQ(glyph_sizes(*b.w, "canvas-card-body-tab:w"), std::set<float>{std::round(12 * z * 1000) / 1000});
    }
  }
  EXPECT_EQ(forms, (std::set<std::string>{"box", "glyph", "title", "full"}));
}

// The backdrop's dots, painted as tiles of one image: a round dot at every point of the 20 px grid
// that follows the pan, over the whole canvas and nowhere else.
TEST(CanvasView, TheBackdropDotsSitOnTheGridThatFollowsThePan) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  const gui::Rgba line = theme::palette().line.to_rgba();
  for (canvas::Pt pan : {canvas::Pt{0, 0}, canvas::Pt{25, -3}, canvas::Pt{-417, 1234}}) {
    SCOPED_TRACE(std::to_string(pan.x) + ", " + std::to_string(pan.y));
    view_at(b, pan, 1);
    const auto vp = b.state().viewport();
    const float s = b.w->window().scale_factor();
    const float vx = vp.origin.x.value, vy = vp.origin.y.value, vw = vp.size.width.value, vh = vp.size.height.value;
    std::set<std::pair<long, long>> want, got;
    for (float y = canvas::first_dot(pan.y); y < vh; y += 20)
      for (float x = canvas::first_dot(pan.x); x < vw; x += 20)
        if (x >= 0 && y >= 0) want.insert({std::lround(vx + x), std::lround(vy + y)});
    for (const gui::PolychromeSprite& sp : b.w->scene().polychrome_sprites()) {
      const auto* image = std::get_if<std::shared_ptr<const gui::RenderImage>>(&sp.source);
      if (!image || (*image)->size.width != std::lround(320 * s)) continue;
      const gui::RenderImage& tile = **image;
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
          const float cx = sp.bounds.origin.x / s + 10 + 20 * i, cy = sp.bounds.origin.y / s + 10 + 20 * j;
          const gui::DeviceBounds& m = sp.content_mask.bounds;
          if (cx < vx || cy < vy || cx * s >= m.origin.x + m.size.width || cy * s >= m.origin.y + m.size.height) continue;
          got.insert({std::lround(cx), std::lround(cy)});
        }
      // A dot is the grid line's colour at its centre and nothing halfway between two.
      auto at = [&](float x, float y) { return &tile.rgba[(static_cast<std::size_t>(y * s) * tile.size.width + static_cast<std::size_t>(x * s)) * 4]; };
      const std::uint8_t* dot = at(10, 10);
      EXPECT_NEAR(dot[0] / 255.f, line.r, 0.01);
      EXPECT_NEAR(dot[2] / 255.f, line.b, 0.01);
      EXPECT_GT(dot[3], 0);
      EXPECT_LE(dot[3] / 255.f, line.a + 0.01f);
      EXPECT_EQ(at(20, 20)[3], 0);
      EXPECT_EQ(at(10, 13)[3], 0);
    }
    EXPECT_EQ(got, want);
  }
}

TEST(CanvasView, WheelPansAndControlZoomsAroundThePointer) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  const canvas::Pt start = b.state().pan();
  b.w->simulate_scroll("agent-canvas-space.s-web", gui::ScrollDelta::of_lines(0, 1));
  b.redraw();
  EXPECT_FLOAT_EQ(b.state().pan().y, start.y + 50);
  auto wheel = [&](float dy) {
    b.act([dy](AgentCanvas& c, gui::Window& w, gui::Context<AgentCanvas>& cx) {
      gui::ScrollWheelEvent e;
      e.position = {px(300), px(200)};
      e.delta = gui::ScrollDelta::of_lines(0, dy);
      e.modifiers.control = true;
      c.on_scroll_wheel(e, w, cx);
      return 0;
    });
  };
  const canvas::Pt before = b.state().pan();
  const float z0 = b.state().zoom();
  wheel(1);
  const float z1 = b.state().zoom();
  EXPECT_NEAR(z1, z0 * std::exp2(0.2f), 1e-4);
  // The canvas point under the pointer stays put.
  const float q = 300 - b.state().viewport().origin.x.value;
  EXPECT_NEAR((q - b.state().pan().x) / z1, (q - before.x) / z0, 1e-3);
  for (int i = 0; i < 40; ++i) wheel(5);
  EXPECT_FLOAT_EQ(b.state().zoom(), 3);
  const canvas::Pt at_max = b.state().pan();
  wheel(5);
  EXPECT_EQ(b.state().pan(), at_max);
  for (int i = 0; i < 80; ++i) wheel(-5);
  EXPECT_FLOAT_EQ(b.state().zoom(), 0.1f);
}

TEST(CanvasView, ToolsDecideWhatALeftDragDoes) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  auto drag_background = [&](gui::MouseButton button) {
    const canvas::Pt before = b.state().pan();
    b.w->simulate_mouse_down({px(900), px(600)}, button);
    b.w->simulate_mouse_move({px(940), px(630)}, button);
    b.w->simulate_mouse_up({px(940), px(630)}, button);
    b.redraw();
    return canvas::Pt{b.state().pan().x - before.x, b.state().pan().y - before.y};
  };
  EXPECT_EQ(drag_background(gui::MouseButton::Left), (canvas::Pt{40, 30}));  // Grab pans
  b.w->simulate_keystrokes("v");
  b.redraw();
  EXPECT_TRUE(b.state().select_tool());
  EXPECT_EQ(drag_background(gui::MouseButton::Left), (canvas::Pt{0, 0}));  // Select does not
  EXPECT_EQ(drag_background(gui::MouseButton::Middle), (canvas::Pt{40, 30}));
  // Over a card the Select tool shows the open hand where a drag can move it, else the arrow.
  auto cursor_over_card = [&] {
    const auto card = b.bounds("canvas-card-tab:a");
    b.w->simulate_mouse_move({card.origin.x + px(10), card.origin.y + px(10)}, std::nullopt);
    b.redraw();
    return b.t.platform().cursor;
  };
  EXPECT_EQ(cursor_over_card(), gui::CursorStyle::OpenHand);
  b.w->simulate_click("canvas-layout-tree");
  b.redraw();
  EXPECT_EQ(cursor_over_card(), gui::CursorStyle::Arrow);
  b.w->simulate_click("canvas-grab");
  b.redraw();
  EXPECT_FALSE(b.state().select_tool());
}

TEST(CanvasView, DraggingACardMovesItToTheFreeLayout) {
  Bench b;
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle)})});
  b.w->simulate_click("canvas-select");
  b.redraw();
  const auto before = b.bounds("canvas-card-tab:a");
  const auto other = b.bounds("canvas-card-tab:b");
  const gui::Point<gui::Pixels> at{before.origin.x + px(20), before.origin.y + px(20)};
  // A press and release without 3 px of travel is no drag.
  b.w->simulate_mouse_down(at);
  b.w->simulate_mouse_move({at.x + px(2), at.y}, gui::MouseButton::Left);
  b.w->simulate_mouse_up({at.x + px(2), at.y});
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Grid);
  EXPECT_EQ(b.state().selected, "tab:a");

  b.w->simulate_mouse_down(at);
  b.w->simulate_mouse_move({at.x + px(60), at.y + px(30)}, gui::MouseButton::Left);
  b.redraw();
  EXPECT_TRUE(b.state().dragging() && b.state().dragging()->moved);
  b.w->simulate_mouse_up({at.x + px(60), at.y + px(30)});
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Free);
  const float z = b.state().zoom();
  EXPECT_NEAR(b.bounds("canvas-card-tab:a").origin.x.value, before.origin.x.value + 60, z + 0.01f);
  EXPECT_NEAR(b.bounds("canvas-card-tab:b").origin.x.value, other.origin.x.value, 0.01);  // the others stay
  const auto stored = canvas_prefs::load(b.prefs());
  ASSERT_TRUE(stored.positions.contains("space.s-web"));
  EXPECT_TRUE(stored.positions.at("space.s-web").contains("simple"));
  EXPECT_EQ(stored.layouts.at("space.s-web"), "free");
  // "Reset layout" clears this mode's places and goes back to the grid.
  b.w->simulate_click("canvas-reset");
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Grid);
  EXPECT_NEAR(b.bounds("canvas-card-tab:a").origin.x.value, before.origin.x.value, 0.01);
  EXPECT_FALSE(canvas_prefs::load(b.prefs()).positions.contains("space.s-web"));
}

TEST(CanvasView, ResizeStopsAtTheMinimumAndAppliesToSiblings) {
  Bench b;
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(true, cx);
    return 0;
  });
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle)})});
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_view({0, 0}, 0.5f);
    cx.notify();
    return 0;
  });
  auto resize = [&](gui::Modifiers m) {
    const auto grip = b.w->center_of("canvas-resize-tab:a");
    b.w->simulate_mouse_down(grip);
    gui::MouseMoveEvent e;
    e.position = {grip.x - px(900), grip.y - px(900)};
    e.pressed_button = gui::MouseButton::Left;
    e.modifiers = m;
    b.act([&](AgentCanvas& c, gui::Window& w, gui::Context<AgentCanvas>& cx) {
      c.on_mouse_move(e, w, cx);
      return 0;
    });
    // Stored once, at the release.
    EXPECT_FALSE(std::filesystem::exists(b.prefs()) && canvas_prefs::load(b.prefs()).sizes.contains("space.s-web"));
    b.w->simulate_mouse_up(e.position);
    b.redraw();
  };
  gui::Modifiers alt;
  alt.alt = true;
  resize(alt);
  EXPECT_EQ(b.state().scope().sizes.at("tab:a"), (std::pair<float, float>{380, 220}));
  EXPECT_FALSE(b.state().scope().sizes.contains("tab:b"));
  std::filesystem::remove(b.prefs());
  resize({});
  const auto& sizes = b.state().scope().sizes;
  EXPECT_EQ(sizes.at("tab:a"), (std::pair<float, float>{380, 220}));
  EXPECT_EQ(sizes.at("tab:b"), (std::pair<float, float>{380, 220}));
  EXPECT_EQ(canvas_prefs::load(b.prefs()).sizes.at("space.s-web").size(), 2u);
}

TEST(CanvasView, OnlyCardsInViewAreBuilt) {
  Bench b;
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle)})});
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    // Card b half out on the right, the space card well above the window.
    c.set_view({700, -100}, 1);
    cx.notify();
    return 0;
  });
  EXPECT_FALSE(b.shown("canvas-card-space:s-web"));
  EXPECT_TRUE(b.shown("canvas-card-tab:a"));
  EXPECT_TRUE(b.shown("canvas-card-tab:b"));
  // Half out on the left is built too.
  const float a_x = b.bounds("canvas-card-tab:a").origin.x.value - b.state().viewport().origin.x.value;
  b.act([a_x](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_view({c.pan().x - a_x - 100, c.pan().y}, 1);
    cx.notify();
    return 0;
  });
  EXPECT_TRUE(b.shown("canvas-card-tab:a"));
}

TEST(CanvasView, DoubleClickOpensTheCardsTab) {
  Bench b;
  b.show({space({agent("a", CardState::Idle, "c-1")})});
  b.w->simulate_click("canvas-card-tab:a", gui::MouseButton::Left, 1);
  b.w->simulate_click("canvas-card-tab:a", gui::MouseButton::Left, 2);
  b.redraw();
  ASSERT_EQ(b.events.size(), 1u);
  EXPECT_EQ(std::get<canvas::event::Open>(b.events[0]), (canvas::event::Open{"s-web", "a", "p-a", "c-1"}));
}

// Two quick clicks on a card's fold button fold it and unfold it; they are no double click on
// the card, which would leave the canvas for its tab.
TEST(CanvasView, ADoubleClickOnTheFoldButtonOpensNothing) {
  Bench b;
  CanvasCard group = agent("g", CardState::Idle, "c-1");
  CanvasCard pane = agent("p", CardState::Idle);
  pane.kind = CardKind::Pane;
  pane.key = "pane:p";
  group.children = {pane};
  b.show({space({group})});
  b.w->simulate_click("canvas-fold-tab:g", gui::MouseButton::Left, 1);
  b.redraw();
  EXPECT_FALSE(b.shown("canvas-card-pane:p"));
  b.w->simulate_click("canvas-fold-tab:g", gui::MouseButton::Left, 2);
  b.redraw();
  EXPECT_TRUE(b.shown("canvas-card-pane:p"));
  EXPECT_TRUE(b.events.empty());
}

// A right press on a card's open menu (it opens where the card was pressed) leaves the menu
// open and holding the focus: Escape still closes it.
TEST(CanvasView, ARightPressOnTheOpenCardMenuKeepsEscapeWorking) {
  Bench b;
  b.show({space({agent("a", CardState::Idle, "c-1")})});
  for (int i = 0; i < 2; ++i) {
    b.w->simulate_click("canvas-card-tab:a", gui::MouseButton::Right);
    b.redraw();
    ASSERT_TRUE(b.state().menu_open()) << i;
  }
  b.w->simulate_keystrokes("escape");
  b.redraw();
  EXPECT_FALSE(b.state().menu_open());
}

TEST(CanvasView, CollapsingKeepsTheCardStillOnScreen) {
  Bench b;
  CanvasCard group = agent("g", CardState::Idle);
  group.pane_id.reset();
  CanvasCard p1 = agent("p1", CardState::Idle);
  p1.kind = CardKind::Pane;
  p1.key = "pane:p1";
  group.children = {p1};
  b.show({space({agent("a", CardState::Idle), group})});
  const auto before = b.bounds("canvas-card-tab:g");
  b.w->simulate_click("canvas-fold-tab:g");
  b.redraw();
  EXPECT_FALSE(b.shown("canvas-card-pane:p1"));
  const auto after = b.bounds("canvas-card-tab:g");
  EXPECT_NEAR(after.origin.x.value, before.origin.x.value, 0.01);
  EXPECT_NEAR(after.origin.y.value, before.origin.y.value, 0.01);
  EXPECT_EQ(canvas_prefs::load(b.prefs()).collapsed.at("space.s-web"), (std::vector<std::string>{"tab:g"}));

  // Folded, the space card no longer stands centred over its tabs; on screen it stays put.
  const auto space_before = b.bounds("canvas-card-space:s-web");
  b.w->simulate_click("canvas-fold-space:s-web");
  b.redraw();
  EXPECT_FALSE(b.shown("canvas-card-tab:g"));
  const auto space_after = b.bounds("canvas-card-space:s-web");
  EXPECT_NEAR(space_after.origin.x.value, space_before.origin.x.value, 0.01);
  EXPECT_NEAR(space_after.origin.y.value, space_before.origin.y.value, 0.01);
}

TEST(CanvasView, RevealOpensFoldedAncestorsAndCentresTheCard) {
  Bench b;
  CanvasCard group = agent("g", CardState::Idle);
  group.pane_id.reset();
  CanvasCard pane = agent("p", CardState::Blocked);
  pane.kind = CardKind::Pane;
  pane.key = "pane:p";
  group.children = {pane};
  b.show({space({group})});
  b.w->simulate_click("canvas-fold-tab:g");
  b.redraw();
  ASSERT_FALSE(b.shown("canvas-card-pane:p"));
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.reveal("pane:p", cx);
    return 0;
  });
  EXPECT_EQ(b.state().selected, "pane:p");
  const auto card = b.bounds("canvas-card-pane:p");
  const auto& vp = b.state().viewport();
  EXPECT_NEAR(card.origin.x.value + card.size.width.value / 2, vp.origin.x.value + vp.size.width.value / 2, 0.5);
  EXPECT_NEAR(card.origin.y.value + card.size.height.value / 2, vp.origin.y.value + vp.size.height.value / 2, 0.5);
  EXPECT_FALSE(canvas_prefs::load(b.prefs()).collapsed.contains("space.s-web"));
}

TEST(CanvasView, FreePlacesAreKeptForEachMode) {
  Bench b;
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Idle)})});
  const auto simple_place = b.bounds("canvas-card-tab:a");
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(true, cx);
    c.set_tool(true, cx);
    c.set_view({100, 200}, 0.25f);
    cx.notify();
    return 0;
  });
  const auto before = b.bounds("canvas-card-tab:a");
  const gui::Point<gui::Pixels> at{before.origin.x + gui::px(10), before.origin.y + gui::px(4)};
  b.w->simulate_mouse_down(at);
  b.w->simulate_mouse_move({at.x + gui::px(50), at.y}, gui::MouseButton::Left);
  b.w->simulate_mouse_up({at.x + gui::px(50), at.y});
  b.redraw();
  const auto stored = canvas_prefs::load(b.prefs()).positions.at("space.s-web");
  EXPECT_TRUE(stored.contains("expert"));
  EXPECT_FALSE(stored.contains("simple"));
  // Back in simple mode (still the free layout) nothing was moved by the expert placement.
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(false, cx);
    return 0;
  });
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Free);
  EXPECT_NEAR(b.bounds("canvas-card-tab:a").origin.x.value, simple_place.origin.x.value, 0.5);
}

namespace {

// A left drag of 20 x 10 px over the canvas's empty background: how far it moved the view.
canvas::Pt background_drag_pan(Bench& b) {
  const canvas::Pt before = b.state().pan();
  b.w->simulate_mouse_down({px(900), px(600)}, gui::MouseButton::Left);
  b.w->simulate_mouse_move({px(920), px(610)}, gui::MouseButton::Left);
  b.w->simulate_mouse_up({px(920), px(610)}, gui::MouseButton::Left);
  b.redraw();
  return canvas::Pt{b.state().pan().x - before.x, b.state().pan().y - before.y};
}

TEST(CanvasView, SpaceHeldPansWithTheSelectToolUntilItIsLetGo) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  b.w->simulate_click("canvas-select");
  b.redraw();
  auto drag_background = [&] { return background_drag_pan(b); };
  EXPECT_EQ(drag_background(), (canvas::Pt{0, 0}));  // and the press gave the canvas the keys
  b.w->simulate_keystrokes("space");
  b.redraw();
  EXPECT_TRUE(b.state().space_held());
  EXPECT_EQ(drag_background(), (canvas::Pt{20, 10}));
  b.w->window().dispatch_input(gui::KeyUpEvent{*gui::Keystroke::parse("space")});
  b.redraw();
  EXPECT_FALSE(b.state().space_held());
  EXPECT_EQ(drag_background(), (canvas::Pt{0, 0}));
}

// Space let go while the keys were elsewhere (a field, another window) never reaches the canvas:
// losing the keys ends the hold, so the Select tool drags cards again instead of panning.
TEST(CanvasView, SpaceHeldWhenTheCanvasLosesTheKeysPansNoMore) {
  Bench b;
  b.show({space({agent("a", CardState::Idle)})});
  b.w->simulate_click("canvas-select");
  b.redraw();
  auto drag_background = [&] { return background_drag_pan(b); };
  EXPECT_EQ(drag_background(), (canvas::Pt{0, 0}));
  b.w->simulate_keystrokes("space");
  b.redraw();
  ASSERT_TRUE(b.state().space_held());
  gui::FocusHandle field = b.t.app().focus_handle();
  b.w->window().focus(field);
  b.redraw();
  EXPECT_EQ(drag_background(), (canvas::Pt{0, 0}));  // the press gives the canvas the keys back
}

TEST(CanvasView, HoveringALinkLightsItsCreatorAndWhatItCreated) {
  Bench b;
  // Space b was created by the agent of tab a in space a.
  CanvasCard made = space({agent("b", CardState::Idle)}, "s-b");
  made.created_by = api::Creator{};
  made.created_by->conversation_id = "c-a";
  b.show({space({agent("a", CardState::Working, "c-a")}, "s-a"), made});
  const auto layout = b.state().compute_layout();
  const auto links = canvas_provenance::links(b.state().items(), layout.scene.cards, layout.islands);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].id, "tab:a>space:s-b");
  // A point on the link's first stretch, right of its creator, on screen.
  const auto lines = canvas::flatten_path(links[0].path);
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines[0].size(), 2u);
  const canvas::Pt a = lines[0][0], c = lines[0][1];
  const canvas::Pt mid{(a.x + c.x) / 2, (a.y + c.y) / 2};
  const auto vp = b.state().viewport();
  const float z = b.state().zoom();
  const gui::Point<gui::Pixels> at{px(vp.origin.x.value + b.state().pan().x + z * mid.x),
                                   px(vp.origin.y.value + b.state().pan().y + z * mid.y)};
  b.w->simulate_mouse_move(at, std::nullopt);
  b.redraw();
  EXPECT_EQ(b.state().hovered_link(), std::optional<std::string>("tab:a>space:s-b"));
  EXPECT_TRUE(b.state().highlighted().contains("tab:a"));
  EXPECT_TRUE(b.state().highlighted().contains("space:s-b"));
  // The lit line is dashed in the accent colour, over the unlit ones in the faint one: 1 px wide
  // with dashes of 5 and gaps of 4 up to zoom 1, and as much again as the zoom beyond it.
  const float s = b.w->window().scale_factor();
  for (const float zoom : {0.5f, 2.f}) {
    SCOPED_TRACE(zoom);
    b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
      c.set_view(c.pan(), zoom);
      cx.notify();
      return 0;
    });
    const float g = std::max(zoom, 1.f);
    std::size_t lit = 0, unlit = 0, lit_after_unlit = 0;
    for (const gui::Path& path : b.w->scene().paths()) {
      if (path.mode != gui::Path::Mode::Stroke) continue;
      const bool accent = views_test::same_color(path.color, theme::palette().accent),
                 faint = views_test::same_color(path.color, theme::palette().fg_faint);
      if (!accent && !faint) continue;
      (accent ? lit : unlit) += 1;
      if (accent && unlit) ++lit_after_unlit;
      EXPECT_NEAR(path.stroke_width, g * s, 0.01f);
      ASSERT_EQ(path.dashes.size(), 2u);
      EXPECT_NEAR(path.dashes[0], 5 * g * s, 0.01f);
      EXPECT_NEAR(path.dashes[1], 4 * g * s, 0.01f);
    }
    EXPECT_EQ(lit, 1u);
    EXPECT_GT(unlit, 0u);  // the island's connector lines
    EXPECT_EQ(lit_after_unlit, lit);
  }
  // Far from every line nothing is lit.
  b.w->simulate_mouse_move({px(vp.origin.x.value + 2), px(vp.origin.y.value + 60)}, std::nullopt);
  b.redraw();
  EXPECT_FALSE(b.state().hovered_link());
  EXPECT_TRUE(b.state().highlighted().empty());
}

}  // namespace

namespace {

TEST(CanvasView, EachIslandHasAFrameAroundItsCards) {
  Bench b;
  b.show({space({agent("a", CardState::Idle), agent("b", CardState::Working)}, "s-a"), space({agent("c", CardState::Idle)}, "s-b")});
  for (const char* island : {"s-a", "s-b"}) {
    SCOPED_TRACE(island);
    ASSERT_TRUE(b.shown(std::string("canvas-island-space:") + island));
  }
  const auto frame = b.bounds("canvas-island-space:s-a");
  for (const char* card : {"canvas-card-space:s-a", "canvas-card-tab:a", "canvas-card-tab:b"}) {
    const auto c = b.bounds(card);
    EXPECT_TRUE(frame.contains(c.origin) && frame.contains({c.right() - px(1), c.bottom() - px(1)})) << card;
  }
  EXPECT_FALSE(b.bounds("canvas-island-space:s-b").contains(b.bounds("canvas-card-tab:a").origin));
  // Columns group by state, not by island: no frames.
  b.w->simulate_click("canvas-layout-columns");
  b.redraw();
  EXPECT_FALSE(b.shown("canvas-island-space:s-a"));
}

}  // namespace

namespace {

// While a card is dragged, what is drawn is the whole canvas's layout with the drag in it; the
// drop leaves every card where the last move showed it.
TEST(CanvasView, ADraggedCardFollowsThePointerAndStaysWhereItIsDropped) {
  Bench b;
  CanvasCard made = space({agent("b", CardState::Idle)}, "s-b");
  made.created_by = api::Creator{};
  made.created_by->conversation_id = "c-a";
  CanvasCard group = agent("g", CardState::Idle);
  group.children = {agent("g1", CardState::Idle), agent("g2", CardState::Working)};
  for (CanvasCard& k : group.children) k.kind = CardKind::Pane;
  b.show({space({agent("a", CardState::Working, "c-a"), group}, "s-a"), made});
  b.w->simulate_click("canvas-select");
  b.redraw();
  const std::vector<std::string> keys{"space:s-a", "tab:a", "tab:g", "tab:g1", "tab:g2", "space:s-b", "tab:b"};
  auto drawn = [&] {
    std::map<std::string, gui::Bounds<gui::Pixels>> out;
    for (const std::string& k : keys) out[k] = b.bounds("canvas-card-" + k);
    return out;
  };
  // Every card where the whole layout, drag included, puts it.
  auto matches_layout = [&] {
    const auto layout = b.state().compute_layout();
    const auto vp = b.state().viewport();
    const float z = b.state().zoom();
    for (const canvas::PlacedCard& p : layout.scene.cards) {
      const auto at = b.bounds("canvas-card-" + p.card->key);
      EXPECT_NEAR(at.origin.x.value, vp.origin.x.value + b.state().pan().x + z * p.x, 0.01) << p.card->key;
      EXPECT_NEAR(at.origin.y.value, vp.origin.y.value + b.state().pan().y + z * p.y, 0.01) << p.card->key;
    }
  };
  // The connector lines painted: the moved ones follow each step, as a fresh layout draws them.
  auto lines = [&] {
    auto all = picture(*b.w);
    std::erase_if(all, [](const auto& t) { return std::get<0>(t) != 3; });
    return all;
  };
  const auto before = drawn();
  auto step_lines = lines();
  const auto island = b.bounds("canvas-island-space:s-a");
  const gui::Point<gui::Pixels> at{before.at("tab:g").origin.x + px(20), before.at("tab:g").origin.y + px(10)};
  b.w->simulate_mouse_down(at);
  for (float dx : {30.f, 90.f, 200.f}) {
    SCOPED_TRACE(dx);
    b.w->simulate_mouse_move({at.x + px(dx), at.y + px(40)}, gui::MouseButton::Left);
    b.redraw();
    matches_layout();
    const auto now = drawn();
    const float z = b.state().zoom();
    // The tab and its panes move with the pointer; the rest stays.
    for (const char* k : {"tab:g", "tab:g1", "tab:g2"}) {
      EXPECT_NEAR(now.at(k).origin.x.value, before.at(k).origin.x.value + dx, z + 0.01f) << k;
      EXPECT_NEAR(now.at(k).origin.y.value, before.at(k).origin.y.value + 40, z + 0.01f) << k;
    }
    for (const char* k : {"space:s-a", "tab:a", "space:s-b", "tab:b"}) EXPECT_EQ(now.at(k), before.at(k)) << k;
    // The island's frame grows to hold the moved tab.
    const auto frame = b.bounds("canvas-island-space:s-a");
    EXPECT_GE(frame.right().value, now.at("tab:g").right().value);
    EXPECT_GE(frame.size.width.value, island.size.width.value);
    const auto now_lines = lines();
    EXPECT_NE(now_lines, step_lines);
    step_lines = now_lines;
  }
  const auto last = drawn();
  b.w->simulate_mouse_up({at.x + px(200), at.y + px(40)});
  b.redraw();
  EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Free);
  EXPECT_EQ(drawn(), last);
  EXPECT_EQ(lines(), step_lines);
  matches_layout();
  // A second drag starts from the free places.
  const gui::Point<gui::Pixels> again{last.at("tab:a").origin.x + px(20), last.at("tab:a").origin.y + px(10)};
  b.w->simulate_mouse_down(again);
  b.w->simulate_mouse_move({again.x - px(50), again.y + px(300)}, gui::MouseButton::Left);
  b.redraw();
  matches_layout();
  EXPECT_EQ(b.bounds("canvas-card-tab:g"), last.at("tab:g"));
  b.w->simulate_mouse_up({again.x - px(50), again.y + px(300)});
  b.redraw();
  matches_layout();
}

}  // namespace

namespace {

// Zoomed out past its glyph's legible size a card is a box of its status colour, with no element
// of its own; a little closer it is its glyph alone, with no handlers. The canvas still selects
// either, drags it, opens its menu and its tab.
TEST(CanvasView, SmallAndGlyphOnlyCardsTakePressesAndClicksThroughTheCanvas) {
  for (const float zoom : {0.12f, 0.2f}) {
    SCOPED_TRACE(zoom);
    const bool small = zoom < 1.f / 6;
    Bench b;
    CanvasCard blocked = agent("a", CardState::Blocked);
    blocked.tool = "codex";
    b.show({space({blocked, agent("w", CardState::Working)})});
    b.act([zoom](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
      c.set_view({200, 200}, zoom);
      cx.notify();
      return 0;
    });
    EXPECT_EQ(b.state().cards_drawn(), 3u);
    EXPECT_FALSE(b.shown("canvas-card-tab:a"));  // painted with the others
    const auto vp = b.state().viewport();
    // Where the card is now (a drag moves it).
    auto centre = [&](std::string_view key) {
      const auto layout = b.state().compute_layout();
      for (const canvas::PlacedCard& p : layout.scene.cards)
        if (p.card->key == key)
          return gui::Point<gui::Pixels>{px(vp.origin.x.value + 200 + zoom * (p.x + p.w / 2)), px(vp.origin.y.value + 200 + zoom * (p.y + p.h / 2))};
      ADD_FAILURE() << "no card " << key;
      return gui::Point<gui::Pixels>{};
    };
    // Each box is bordered in its status colour.
    auto bordered_in = [&](gui::Point<gui::Pixels> at, gui::Hsla color) {
      const float s = b.w->window().scale_factor();
      const gui::Rgba want = color.to_rgba();
      for (const gui::Quad& q : b.w->scene().quads()) {
        const bool inside = q.bounds.origin.x <= at.x.value * s && q.bounds.origin.y <= at.y.value * s &&
                            q.bounds.origin.x + q.bounds.size.width > at.x.value * s && q.bounds.origin.y + q.bounds.size.height > at.y.value * s;
        const gui::Rgba c = q.border_colors.top;
        if (inside && q.bounds.size.width < 60 * s && std::abs(c.r - want.r) < 0.01f && std::abs(c.g - want.g) < 0.01f && std::abs(c.b - want.b) < 0.01f)
          return true;
      }
      return false;
    };
    if (small) {
      EXPECT_TRUE(bordered_in(centre("tab:a"), theme::palette().blocked));
      EXPECT_TRUE(bordered_in(centre("tab:w"), theme::palette().in_progress));
    }

    // A press selects it (and marks it in the accent colour).
    b.w->simulate_mouse_down(centre("tab:a"));
    b.w->simulate_mouse_up(centre("tab:a"));
    b.redraw();
    EXPECT_EQ(b.state().selected, "tab:a");
    EXPECT_TRUE(bordered_in(centre("tab:a"), theme::palette().accent));
    // A double click opens its tab.
    b.w->simulate_mouse_down(centre("tab:w"), gui::MouseButton::Left, 1);
    b.w->simulate_mouse_up(centre("tab:w"), gui::MouseButton::Left, 1);
    b.w->simulate_mouse_down(centre("tab:w"), gui::MouseButton::Left, 2);
    b.w->simulate_mouse_up(centre("tab:w"), gui::MouseButton::Left, 2);
    b.redraw();
    ASSERT_FALSE(b.events.empty());
    const auto* open = std::get_if<canvas::event::Open>(&b.events.back());
    ASSERT_TRUE(open);
    EXPECT_EQ(open->tab, "w");
    // A right press opens its menu.
    b.w->simulate_mouse_down(centre("tab:a"), gui::MouseButton::Right);
    b.w->simulate_mouse_up(centre("tab:a"), gui::MouseButton::Right);
    b.redraw();
    EXPECT_TRUE(b.state().menu_open());
    b.w->simulate_keystrokes("escape");
    b.redraw();
    // With the Select tool it drags like any card.
    b.w->simulate_click("canvas-select");
    b.redraw();
    const auto from = centre("tab:a");
    b.w->simulate_mouse_down(from);
    b.w->simulate_mouse_move({from.x + px(30), from.y + px(12)}, gui::MouseButton::Left);
    b.redraw();
    EXPECT_TRUE(b.state().dragging() && b.state().dragging()->moved);
    b.w->simulate_mouse_up({from.x + px(30), from.y + px(12)});
    b.redraw();
    EXPECT_EQ(b.state().layout(), canvas::CanvasLayoutKind::Free);
    // Pressing the empty canvas beside the cards selects nothing.
    b.w->simulate_mouse_down({px(vp.origin.x.value + 20), px(vp.origin.y.value + 120)});
    b.w->simulate_mouse_up({px(vp.origin.x.value + 20), px(vp.origin.y.value + 120)});
    b.redraw();
    EXPECT_FALSE(b.state().selected);
    // The glyph alone still tells its agent's status on hover.
    if (!small) {
      // The card under the pointer is built as elements, its glyph among them.
      b.w->simulate_mouse_move(centre("tab:a"));
      b.redraw();
      b.w->simulate_hover("glyph.card.tab:a");
      b.t.advance_clock(std::chrono::seconds(2));
      b.redraw();
      EXPECT_NE(scene_text(*b.w).find("Needsyou"), std::string::npos);
    }
  }
}

// Items pushed again since the last frame (an unchanged push draws none): a press on a small or
// glyph-only card finds the card where the next frame draws it, rather than panning the canvas.
TEST(CanvasView, APressFindsTheCardOfItemsGivenSinceTheFrame) {
  for (const float zoom : {0.12f, 0.2f}) {
    SCOPED_TRACE(zoom);
    Bench b;
    const std::vector<CanvasCard> items{space({agent("a", CardState::Blocked), agent("w", CardState::Working)})};
    b.show(items);
    view_at(b, {200, 200}, zoom);
    b.canvas->update(b.t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.set_items(items, {}, {}, cx); });
    const auto vp = b.state().viewport();
    std::optional<gui::Point<gui::Pixels>> at;
    for (const canvas::PlacedCard& p : b.state().compute_layout().scene.cards)
      if (p.card->key == "tab:w")
        at = gui::Point<gui::Pixels>{px(vp.origin.x.value + 200 + zoom * (p.x + p.w / 2)), px(vp.origin.y.value + 200 + zoom * (p.y + p.h / 2))};
    ASSERT_TRUE(at);
    b.w->simulate_mouse_down(*at);
    EXPECT_FALSE(b.state().panning());
    b.w->simulate_mouse_up(*at);
    EXPECT_EQ(b.state().selected, "tab:w");
  }
}

// What a frame painted inside a box (device pixels), colours and sources included; `borders` false
// leaves the quads' border colours out.
std::vector<std::string> painted_in(gui::TestWindow& w, const gui::DeviceBounds& area, bool borders = true) {
  std::vector<std::string> out;
  auto inside = [&](const gui::DeviceBounds& b) {
    const float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    return cx >= area.origin.x && cy >= area.origin.y && cx < area.origin.x + area.size.width && cy < area.origin.y + area.size.height;
  };
  auto f = [](float v) { return std::to_string(std::lround(v * 64)); };
  auto box = [&](const gui::DeviceBounds& b) { return f(b.origin.x) + "," + f(b.origin.y) + "," + f(b.size.width) + "," + f(b.size.height); };
  auto rgba = [&](const gui::Rgba& c) { return f(c.r) + "," + f(c.g) + "," + f(c.b) + "," + f(c.a); };
  auto radii = [&](const gui::Corners<float>& r) { return f(r.top_left) + "," + f(r.top_right) + "," + f(r.bottom_right) + "," + f(r.bottom_left); };
  const gui::Scene& scene = w.scene();
  for (const gui::Shadow& sh : scene.shadows())
    if (inside(sh.bounds))
      out.push_back("shadow " + box(sh.bounds) + " " + radii(sh.corner_radii) + " " + rgba(sh.color) + " " + f(sh.blur_radius) + " " + f(sh.opacity) +
                    " " + box(sh.content_mask.bounds));
  for (const gui::Quad& q : scene.quads())
    if (inside(q.bounds))
      out.push_back("quad " + box(q.bounds) + " " + radii(q.corner_radii) + " " + rgba(q.background.solid) + " " + f(q.border_widths.top) + " " +
                    (borders ? rgba(q.border_colors.top) : "") + " " + f(q.opacity) + " " + box(q.content_mask.bounds));
  for (const gui::MonochromeSprite& m : scene.monochrome_sprites())
    if (inside(m.bounds)) {
      const auto* svg = std::get_if<gui::SvgKey>(&m.source);
      out.push_back("svg " + box(m.bounds) + " " + rgba(m.color) + " " + (svg ? std::string(svg->path.view()) : "glyph") + " " + f(m.opacity) + " " +
                    box(m.content_mask.bounds));
    }
  for (const gui::PolychromeSprite& p : scene.polychrome_sprites())
    if (inside(p.bounds)) {
      const auto* image = std::get_if<std::shared_ptr<const gui::RenderImage>>(&p.source);
      out.push_back("image " + box(p.bounds) + " " + (image ? std::to_string((*image)->id) : "glyph") + " " + f(p.opacity) + " " + box(p.content_mask.bounds));
    }
  std::sort(out.begin(), out.end());
  return out;
}

// The glyph-only cards are painted from one picture per look; the card under the pointer is built
// as elements. Both paint the same, marked or not, for each kind of glyph.
TEST(CanvasView, PaintedGlyphCardsLookLikeTheirElements) {
  Bench b;
  CanvasCard codex = agent("a", CardState::Blocked);
  codex.tool = "codex";
  CanvasCard claude = agent("w", CardState::Working);
  claude.tool = "claude";
  CanvasCard shell = agent("t", CardState::Terminal);
  shell.tool = "claude";
  CanvasCard stopped = agent("s", CardState::Stopped);
  CanvasCard idle = agent("i", CardState::Idle);
  idle.waiting = canvas::WaitingKind::Queued;
  // A space whose icon holds no picture of its own (an earlier test's root may have cached one).
  entity_icon::cache_icons({{"s-web", entity_icon::SpaceIconEntry{}}});
  b.show({space({codex, claude, shell, stopped, idle})});
  const float zoom = 0.2f;
  view_at(b, {200, 200}, zoom);
  const auto vp = b.state().viewport();
  const float s = b.w->window().scale_factor();
  const auto layout = b.state().compute_layout();
  std::size_t compared = 0;
  for (const canvas::PlacedCard& p : layout.scene.cards) {
    SCOPED_TRACE(p.card->key);
    ASSERT_TRUE(canvas::glyph_form(*p.card, false, zoom, p.w));
    const float x = vp.origin.x.value + 200 + zoom * p.x, y = vp.origin.y.value + 200 + zoom * p.y;
    const gui::Point<gui::Pixels> centre{px(x + zoom * p.w / 2), px(y + zoom * p.h / 2)};
    const gui::Point<gui::Pixels> away{px(vp.origin.x.value + 20), px(vp.origin.y.value + 120)};
    // A little beyond the box, for its shadow.
    const gui::DeviceBounds area{{(x - 4) * s, (y - 4) * s}, {(zoom * p.w + 8) * s, (zoom * p.h + 8) * s}};
    for (const bool marked : {false, true}) {
      SCOPED_TRACE(marked ? "marked" : "unmarked");
      b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
        c.selected = marked ? std::optional<std::string>(p.card->key) : std::nullopt;
        cx.notify();
        return 0;
      });
      b.w->simulate_mouse_move(away);
      b.redraw();
      ASSERT_FALSE(b.shown("canvas-card-" + p.card->key));
      const auto painted = painted_in(*b.w, area, marked);
      EXPECT_FALSE(painted.empty());
      b.w->simulate_mouse_move(centre);
      b.redraw();
      ASSERT_TRUE(b.shown("canvas-card-" + p.card->key));
      // Unmarked, the built card's border shows the hover.
      EXPECT_EQ(painted, painted_in(*b.w, area, marked));
      ++compared;
    }
  }
  EXPECT_EQ(compared, 12u);
}

// Cards resized one by one can each look different: past a few dozen looks the rest are built as
// elements, and every card is still drawn.
TEST(CanvasView, GlyphCardsOfManyLooksAreAllDrawn) {
  Bench b(std::nullopt, {px(4800), px(800)});  // the tree lays a space's cards in one row
  std::vector<CanvasCard> files;
  for (int i = 0; i < 80; ++i) {
    CanvasCard f = agent("f" + std::to_string(i), CardState::File);
    f.detail = "notes/part-" + std::to_string(i) + ".md";
    files.push_back(std::move(f));
  }
  b.show({space(files)});
  const float zoom = 0.17f;
  view_at(b, {20, 20}, zoom);
  const auto layout = b.state().compute_layout();
  const auto vp = b.state().viewport();
  std::size_t built = 0, in_view = 0;
  for (const canvas::PlacedCard& p : layout.scene.cards) {
    ASSERT_TRUE(canvas::glyph_form(*p.card, false, zoom, p.w)) << p.card->key;
    if (b.shown("canvas-card-" + p.card->key)) ++built;
    in_view += 20 + zoom * p.x < vp.size.width.value && 20 + zoom * p.y < vp.size.height.value;
  }
  ASSERT_GT(in_view, 50u);
  EXPECT_EQ(b.state().cards_drawn(), in_view);
  EXPECT_GT(built, 0u) << "past the looks painted";
  EXPECT_LT(built, in_view / 2) << "the first few dozen looks are painted";
}

// Items made elsewhere come with whether they differ from the ones given last: unchanged ones draw
// no frame, but a card marked here since makes the canvas show the items as given.
TEST(CanvasView, TakenItemsRedrawWhenTheyDifferOrACardWasMarkedSince) {
  Bench b;
  CanvasCard done = agent("d", CardState::Idle, "c-done");
  done.steps_done = 2;
  done.steps_total = 2;
  const std::vector<CanvasCard> items{space({done})};
  b.show(items);
  auto take = [&](bool differs) {
    const auto frames = b.w->window().frame_count();
    b.canvas->update(b.t.app(), [&](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
      c.take_items(canvas::prepare_items(items, {}, {}), differs, cx);
    });
    b.w->draw();
    return b.w->window().frame_count() > frames;
  };
  EXPECT_FALSE(take(false));
  EXPECT_TRUE(take(true));
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.mark_seen("tab:d", cx);
    return 0;
  });
  EXPECT_TRUE(canvas::find_card(b.state().items(), "tab:d")->seen);
  EXPECT_TRUE(take(false));
  EXPECT_FALSE(canvas::find_card(b.state().items(), "tab:d")->seen);
  EXPECT_FALSE(take(false));
}

// The canvas of a 560 px window is about 300 px wide: the title and the chip stay, the counts give
// way and the controls are cut at their end.
TEST(CanvasView, TheTitleStaysInTheTopBarOfTheNarrowestCanvas) {
  Bench b(std::nullopt, {px(300), px(600)});
  b.show({space({agent("a", CardState::Working), agent("b", CardState::Blocked)})});
  const auto bar = b.bounds("canvas-top-bar");
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-title")), "web");
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-needs-you")), "1needsyou");
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-counts")), "");
  EXPECT_LE(b.bounds("canvas-layouts").origin.x.value, bar.origin.x.value + bar.size.width.value);
  // The controls cut at the bar's end scroll into reach.
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-modes")), "");
  b.w->simulate_scroll("canvas-controls", gui::ScrollDelta::of_lines(0, -10));
  b.redraw();
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-modes")), "SimpleExpert");
  // A long name is cut with an ellipsis rather than pushing the chip away.
  b.canvas->update(b.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.retarget("space.s-web", "a very long space name indeed", cx); });
  b.redraw();
  const std::string title = visible_text(*b.w, b.bounds("canvas-title"));
  EXPECT_NE(title.find("avery"), std::string::npos) << title;
  EXPECT_EQ(title.find("indeed"), std::string::npos) << title;
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-needs-you")), "1needsyou");
}

TEST(CanvasView, AWideTopBarShowsALongTitleWhole) {
  Bench b(std::nullopt, {px(1000), px(600)});
  b.canvas->update(b.t.app(), [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) { c.retarget("space.s-web", "Running agents of the demo", cx); });
  b.show({space({agent("a", CardState::Working), agent("b", CardState::Blocked)})});
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-title")), "Runningagentsofthedemo");
  EXPECT_EQ(visible_text(*b.w, b.bounds("canvas-counts")), "2agents1working");
}

}  // namespace
