// The hover cards of the sidebar's tab rows (the text hint and the layout preview) and the new
// pane opened beside a tab's pane, as a user meets them.
#include <gtest/gtest.h>

#include <cmath>

#include "tree_support.h"
#include "../support/ui_fixture.h"
#include "assets/assets.h"
#include "kit/kit.h"
#include "theme/palette.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/tabs.h"
#include "views/ui/tooltips.h"

using namespace sidebar;
using namespace tree_test;
using gui::px;

namespace {

// Replaces the palette that theme::palette() returns everywhere, not one window's, so a test that
// switches it has to switch it back.
void use_theme(bool light) {
  theme::set_palette(theme::build_palette(light ? theme::light_defaults() : theme::dark_defaults(),
                                          light ? theme::PaletteKind::Light : theme::PaletteKind::Dark, 0, std::nullopt));
}

bool same(gui::Rgba a, gui::Hsla b) {
  const gui::Rgba c = b.to_rgba();
  return std::abs(a.r - c.r) < 0.01f && std::abs(a.g - c.g) < 0.01f && std::abs(a.b - c.b) < 0.01f && std::abs(a.a - c.a) < 0.01f;
}

// The quad painted for an element's own box.
const gui::Quad* quad_of(gui::TestWindow& w, std::string_view id) {
  auto b = w.bounds_of(id);
  if (!b) return nullptr;
  // The match is exact in position and size, and the first fit wins. The pointer refers to the
  // current scene, so look the quad up again after each draw.
  for (const auto& q : w.scene().quads())
    if (q.bounds.origin.x == b->origin.x.value && q.bounds.origin.y == b->origin.y.value &&
        q.bounds.size.width == b->size.width.value && q.bounds.size.height == b->size.height.value)
      return &q;
  return nullptr;
}

// Whether an SVG of this asset path is painted inside the element.
bool svg_in(gui::TestWindow& w, std::string_view id, std::string_view path) {
  w.draw();
  auto area = w.bounds_of(id);
  if (!area) return false;
  // Sprites are placed in scaled device units and element bounds in logical pixels, so the
  // sprite's centre is divided by the scale before the two are compared.
  const float scale = w.window().scale_factor();
  for (const auto& s : w.scene().monochrome_sprites()) {
    // Sprites from another source, such as text, hold no SvgKey and are skipped.
    const auto* k = std::get_if<gui::SvgKey>(&s.source);
    if (!k || k->path.view() != path) continue;
    const gui::Point<gui::Pixels> centre{px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                         px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    // Only the centre has to lie inside, so an icon that reaches over the element's edge still
    // counts.
    if (area->contains(centre)) return true;
  }
  return false;
}

// One hover card alone in a window, as its tooltip shows it.
struct Card {
  // The app is declared before the window, so the window is destroyed first.
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  explicit Card(std::function<gui::AnyView(gui::App&)> make) {
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    // Every card starts in the dark theme, whatever the test before it used; the palette is set
    // before the kit is synced with it and before the first draw.
    use_theme(false);
    theme::sync_kit(t.app());
    w.emplace(t.open_window([make](gui::Window&, gui::App& cx) { return make(cx); }));
    w->draw();
  }
  // Puts the shared palette back to dark, so a test that turned it light does not affect the next
  // one.
  ~Card() { use_theme(false); }
  // The refresh makes the window paint its content again although nothing in the card itself has
  // changed.
  void redraw() {
    w->window().refresh();
    w->draw();
  }
  gui::Bounds<gui::Pixels> bounds(std::string_view id) {
    // A missing element fails the test but yields empty bounds, so the remaining checks still run
    // and report instead of reading an empty optional.
    auto b = w->bounds_of(id);
    EXPECT_TRUE(b) << "no element " << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
};

// The rectangle is given in fractions of the picture, from 0 to 1, not in pixels.
PreviewCell cell(std::string label, api::LayoutRect rect) {
  PreviewCell c;
  c.label = std::move(label);
  c.rect = rect;
  return c;
}

gui::AnyView preview_view(gui::App& cx, LayoutPreview p) {
  return gui::AnyView(cx.new_entity<LayoutPreviewView>([&](auto&) { return LayoutPreviewView{std::move(p)}; }));
}

// A card must read the palette when it is drawn, not when it is made; otherwise one that is open
// during a theme change would keep the old colours.
TEST(HintCards, TakeTheColoursOfTheThemeCurrentWhenDrawn) {
  struct Case {
    const char* id;
    std::function<gui::AnyView(gui::App&)> make;
  };
  const Case cases[] = {
      {"text-hint", [](gui::App& cx) { return tabs::text_hint(cx, "build", "main \u00b7 ~/src/web"); }},
      {"layout-preview", [](gui::App& cx) { return preview_view(cx, {"split", {cell("a", {0, 0, 1, 1})}}); }},
  };
  for (const auto& k : cases) {
    Card c(k.make);
    const gui::Quad* q = quad_of(*c.w, k.id);
    ASSERT_TRUE(q) << k.id;
    EXPECT_TRUE(same(q->background.solid, theme::palette().menu)) << k.id;
    EXPECT_TRUE(same(q->border_colors.top, theme::palette().menu_line)) << k.id;
    // Copied rather than kept through q, because the redraw below replaces the scene q points
    // into.
    const gui::Rgba dark = q->background.solid;
    // The same card, drawn again after the theme changed, in the new colours.
    use_theme(true);
    c.redraw();
    q = quad_of(*c.w, k.id);
    ASSERT_TRUE(q) << k.id;
    EXPECT_TRUE(same(q->background.solid, theme::palette().menu)) << k.id;
    // Guards the check above: if both themes had the same menu colour, a card that never changed
    // would pass too.
    EXPECT_FALSE(same(dark, theme::palette().menu)) << k.id;
  }
}

TEST(TextHintCard, TitleThenADividerAcrossTheCardThenTheWrappedDetail) {
  const std::string detail = "main \u00b7 ~/src/web and a long explanation that runs on and on, well past the width of a single line of the card";
  Card c([&](gui::App& cx) { return tabs::text_hint(cx, "codex \u00b7 started in terminal zsh", detail); });
  EXPECT_EQ(scene_text(*c.w, "text-hint.title"), no_spaces("codex \u00b7 started in terminal zsh"));
  const auto card = c.bounds("text-hint");
  const auto divider = c.bounds("text-hint.divider");
  const auto text = c.bounds("text-hint.detail");
  // The divider reaches through the 8 px padding to both edges.
  EXPECT_EQ(divider.origin.x, card.origin.x + px(1));
  // One pixel is left free on each side for the card's border, hence + 1 for the start and - 2 for
  // the width.
  EXPECT_EQ(divider.size.width, card.size.width - px(2));
  EXPECT_EQ(divider.size.height, px(1));
  EXPECT_GT(divider.origin.y, c.bounds("text-hint.title").origin.y);
  EXPECT_GT(text.origin.y, divider.origin.y);
  // The detail wraps at 360 px instead of widening the card.
  EXPECT_LE(text.size.width.value, 360);
  // The detail must be about two title lines tall at least, which proves that it wrapped; the
  // single pixel allows for rounding.
  EXPECT_GT(text.size.height.value, 2 * c.bounds("text-hint.title").size.height.value - 1);
  EXPECT_NE(scene_text(*c.w, "text-hint.detail").find("~/src/web"), std::string::npos);
  // The title in the text colour, the detail in the secondary one.
  auto title_glyph = views_test::glyph_sprite(*c.w, "text-hint.title", 'c');
  // One letter stands for each text: the c that begins "codex" and the m that begins "main".
  auto detail_glyph = views_test::glyph_sprite(*c.w, "text-hint.detail", 'm');
  ASSERT_TRUE(title_glyph && detail_glyph);
  EXPECT_TRUE(same(title_glyph->color, theme::palette().fg));
  EXPECT_TRUE(same(detail_glyph->color, theme::palette().fg_muted));
}

TEST(TextHintCard, WithoutADetailOnlyTheTitle) {
  Card c([](gui::App& cx) { return tabs::text_hint(cx, "main.cpp", ""); });
  // Reading the whole card, not just its title, shows that no empty detail has left text behind.
  EXPECT_EQ(scene_text(*c.w, "text-hint"), "main.cpp");
  EXPECT_FALSE(c.w->bounds_of("text-hint.divider"));
}

TEST(LayoutPreviewCard, CellsFillThePictureByTheirFractions) {
  struct Case {
    std::vector<PreviewCell> cells;
    std::vector<gui::Bounds<gui::Pixels>> at;  // relative to the 200 by 120 picture
  };
  const Case cases[] = {
      {{cell("only", {0, 0, 1, 1})}, {{{px(0), px(0)}, {px(200), px(120)}}}},
      {{cell("left", {0, 0, 0.5f, 1}), cell("right", {0.5f, 0, 0.5f, 1})},
       {{{px(0), px(0)}, {px(100), px(120)}}, {{px(100), px(0)}, {px(100), px(120)}}}},
  };
  for (const auto& k : cases) {
    Card c([&](gui::App& cx) { return preview_view(cx, {"tab", k.cells}); });
    const auto frame = c.bounds("layout-preview.frame");
    EXPECT_EQ(frame.size, (gui::Size<gui::Pixels>{px(200), px(120)}));
    // Cells are numbered from 0, so the id equal to their count must not exist: two cells are 0
    // and 1, and a 2 would be one too many.
    ASSERT_FALSE(c.w->bounds_of("layout-preview.cell." + std::to_string(k.cells.size())));
    for (std::size_t i = 0; i < k.at.size(); ++i) {
      const auto b = c.bounds("layout-preview.cell." + std::to_string(i));
      // The frame's origin is subtracted to get positions inside the picture. A right half
      // starting at 0.5 is then at 0.5 * 200 = 100 and is 100 wide.
      EXPECT_EQ((gui::Bounds<gui::Pixels>{{b.origin.x - frame.origin.x, b.origin.y - frame.origin.y}, b.size}), k.at[i]) << i;
    }
    EXPECT_EQ(scene_text(*c.w, "layout-preview.label"), "tab");
  }
}

// The tree's tab rows, hovered until their tooltip shows.
class TabHints : public TreeTest {
 protected:
  // The menu query is shared by the whole process, so it is cleared before the base fixture is
  // taken down; left set, it would keep hiding cards in later tests.
  void TearDown() override {
    ui::set_menu_open_query(nullptr);
    TreeTest::TearDown();
  }
  // Builds one space with two tabs, one for each kind of card: a single pane running an agent gets
  // the text hint, and two panes side by side get the layout preview.
  void show_tabs() {
    show();
    auto agent = tab("t-agent", "a", 1, "zsh");
    agent.panes[0].tool = "codex";
    auto split = tab("t-split", "a", 2, "split", 2);
    // The layout names its panes by id, so it has to use the ids the tab was created with; others
    // would not lead to the panes changed below.
    split.layout = api::PaneLayout::split("s1", api::SplitDirection::Right, 0.5f, api::PaneLayout::pane(split.panes[0].id),
                                          api::PaneLayout::pane(split.panes[1].id));
    split.panes[1].tool = "claude";
    split.panes[1].activity = api::AgentActivity::Working;
    api::SpaceListing l;
    l.ungrouped = {space("a", "alpha", {agent, split})};
    use_listing(l);
  }
  void rest_on(std::string_view id) {
    // Leaves the rows first and waits, so the card of the previous row is gone. The two seconds
    // after the hover then give the new tooltip time to appear.
    window->simulate_mouse_move({px(900), px(900)});
    t.advance_clock(std::chrono::seconds(1));
    window->simulate_hover(id);
    t.advance_clock(std::chrono::seconds(2));
    t.run_until_parked();
    window->draw();
  }
};

TEST_F(TabHints, EachTabRowShowsItsCardAndNoneWhileAMenuIsOpen) {
  show_tabs();
  ASSERT_TRUE(shown("tab.t-agent"));
  ASSERT_TRUE(shown("tab.t-split"));

  rest_on("tab.t-agent");
  ASSERT_TRUE(shown("text-hint"));
  EXPECT_EQ(text("text-hint.title"), no_spaces("codex \u00b7 started in terminal zsh"));
  EXPECT_FALSE(shown("layout-preview"));

  rest_on("tab.t-split");
  ASSERT_TRUE(shown("layout-preview"));
  EXPECT_TRUE(shown("layout-preview.cell.1"));
  EXPECT_FALSE(shown("text-hint"));
  // The agent's pane shows its state on its logo; the plain terminal has none.
  EXPECT_TRUE(svg_in(*window, "layout-preview.cell.1", "icons/status-working.svg"));
  EXPECT_FALSE(svg_in(*window, "layout-preview.cell.0", "icons/status-working.svg"));

  // The same rows and the same waiting time as above, so a missing card can only be due to the
  // open menu.
  ui::set_menu_open_query([] { return true; });
  for (const char* row : {"tab.t-agent", "tab.t-split"}) {
    rest_on(row);
    EXPECT_FALSE(shown("text-hint")) << row;
    EXPECT_FALSE(shown("layout-preview")) << row;
  }
}

// The new pane's request from a tab row.
class NewPane : public TreeTest {
 protected:
  // Looks through the groups and then the ungrouped spaces, so the tests do not depend on where
  // the hub lists s-web. It returns a copy, which stays valid when the listing is replaced.
  api::TabSummary web_tab() {
    for (const api::GroupListing& g : read().listing->groups)
      for (const api::SpaceSummary& s : g.spaces)
        if (s.id == "s-web") return s.tabs.at(0);
    for (const api::SpaceSummary& s : read().listing->ungrouped)
      if (s.id == "s-web") return s.tabs.at(0);
    ADD_FAILURE() << "no space s-web";
    return {};
  }
  // Counts since events was last cleared, so clear it just before the action under test.
  std::size_t opens() {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const SidebarEvent& e) { return std::holds_alternative<OpenSpace>(e); }));
  }
};

TEST_F(NewPane, AFailureIsReportedAndOpensNothing) {
  show();
  // The prepared answer serves one request only. Its error text is what the user must see, word
  // for word.
  route(R"({"method": "POST", "path": "/api/tabs/{id}/panes", "times": 1, "status": 409, "body": {"error": "The tab is closing"}})");
  const api::TabSummary tab = web_tab();
  events.clear();
  // The false selects a split to the right, as the request's direction shows.
  with_sidebar([&](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) { split_pane(s, tab, tab.panes.at(0).id, false, w, cx); });
  t.run_until_parked();
  auto sent = seen("POST", "/api/tabs/" + tab.id + "/panes");
  ASSERT_EQ(sent.size(), 1u);
  const json::Value body = json::parse(sent[0].body).value();
  EXPECT_EQ(body.find("direction")->as_string(), "right");
  EXPECT_EQ(body.find("paneId")->as_string(), tab.panes.at(0).id);
  EXPECT_EQ(notices(), std::vector<std::string>{"The tab is closing"});
  EXPECT_EQ(opens(), 0u);
}

TEST_F(NewPane, AnAnswerAfterTheWindowClosedIsDroppedQuietly) {
  show();
  // The delay keeps the answer back until the window has closed, which is the order this test is
  // about.
  route(R"({"method": "POST", "path": "/api/tabs/{id}/panes", "times": 1, "status": 500, "delayMs": 150, "body": {"error": "down"}})");
  const api::TabSummary tab = web_tab();
  events.clear();
  // The request and the closing happen in a single update, so no answer can get in between them.
  t.app().update([&](gui::App& cx) {
    sidebar->update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { split_pane(s, tab, tab.panes.at(0).id, true, window->window(), c); });
    cx.close_window(window->id());
  });
  t.run_until_parked();
  // Shows that the request did go out; without this, the silence checked below could simply mean
  // that nothing was sent.
  EXPECT_EQ(count("POST", "/api/tabs/" + tab.id + "/panes"), 1u);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(opens(), 0u);
}

}  // namespace
