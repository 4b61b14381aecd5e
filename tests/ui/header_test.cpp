// The page header with its crumb trail, page links, the divided panel and the search field.
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/page_link.h"
#include "views/ui/segmented.h"

namespace {

using gui::px;
using views_test::Fixture;
using namespace ui;

struct Opened {
  std::vector<state::SavedPage> pages;
};

TEST(CrumbTrail, ChevronsColoursAndIds) {
  auto opened = std::make_shared<Opened>();
  std::vector<std::string> labels = {"Docs", "Plans", "Docs"};
  Fixture f([&](gui::Window&, gui::App& cx) {
    std::vector<Crumb> trail;
    for (auto& l : labels) trail.push_back(Crumb::plain(gui::SharedString(l)));
    return gui::AnyElement(gui::div().w(px(800)).child(page_header(cx, std::move(trail))));
  });
  const theme::ThemePalette p = pal();  // a copy: each window sets the palette anew
  // Same labels, different ids through their positions.
  auto first = f.bounds("crumb-0-Docs"), last = f.bounds("crumb-2-Docs");
  EXPECT_TRUE(f.w->bounds_of("crumb-1-Plans"));
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/chevron.svg").size(), 2u);
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), first), p.fg_subtle));
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), last), p.fg));
  // Every crumb but the last turns `fg` on hover.
  f.w->simulate_hover("crumb-0-Docs");
  f.redraw();
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(f.w->scene(), f.bounds("crumb-0-Docs")), p.fg));
}

TEST(CrumbTrail, OnlyTheLastLabelIsCut) {
  std::string long_label = "A place with a rather long name";
  Fixture f([&](gui::Window&, gui::App& cx) {
    std::vector<Crumb> trail{Crumb::plain(gui::SharedString(long_label)), Crumb::plain(gui::SharedString(long_label))};
    return gui::AnyElement(gui::div().w(px(400)).flex_col().child(page_header(cx, std::move(trail))));
  });
  std::string id0 = "crumb-0-" + long_label, id1 = "crumb-1-" + long_label;
  // 31 characters of the trail's 13 px text at 6.5 px: the outer crumb keeps its whole width, the
  // current page's is cut.
  EXPECT_EQ(f.bounds(id0).size.width, px(31 * 6.5f));
  EXPECT_LT(f.bounds(id1).size.width, px(31 * 6.5f));
  EXPECT_EQ(views_test::without_spaces(views_test::text_in(f.w->scene(), f.bounds(id0))), "Aplacewitharatherlongname");
}

TEST(CrumbTrail, WhatClicksDo) {
  auto opened = std::make_shared<Opened>();
  int actions = 0;
  Fixture f([&](gui::Window&, gui::App& cx) {
    std::vector<Crumb> trail{
        Crumb::plain("Plain"),
        Crumb::with_action("Act", [&](gui::Window&, gui::App&) { ++actions; }),
        Crumb::to_page("Issues", state::saved::Issues{"all"}),
        Crumb::with_action("Both", [&](gui::Window&, gui::App&) { ++actions; }, state::saved::Issue{"ENG-1"}),
    };
    return gui::AnyElement(gui::div().w(px(900)).child(page_header(cx, std::move(trail))));
  });
  page_link::register_window(f.window().id(), [opened](state::SavedPage p, gui::Window&, gui::App&) { opened->pages.push_back(std::move(p)); });
  gui::Modifiers ctrl;
  ctrl.control = true;
  f.w->simulate_click("crumb-0-Plain");
  f.w->simulate_click("crumb-0-Plain", gui::MouseButton::Middle);
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(opened->pages.empty());
  f.w->simulate_click("crumb-1-Act");
  f.w->simulate_click("crumb-1-Act", gui::MouseButton::Left, 1, ctrl);
  f.w->simulate_click("crumb-1-Act", gui::MouseButton::Middle);
  EXPECT_EQ(actions, 2);
  EXPECT_TRUE(opened->pages.empty());
  // A target without an action: a plain click does nothing, Ctrl-click and middle click open it.
  f.w->simulate_click("crumb-2-Issues");
  EXPECT_TRUE(opened->pages.empty());
  f.w->simulate_click("crumb-2-Issues", gui::MouseButton::Left, 1, ctrl);
  f.w->simulate_click("crumb-2-Issues", gui::MouseButton::Middle);
  ASSERT_EQ(opened->pages.size(), 2u);
  EXPECT_EQ(opened->pages[0], state::SavedPage(state::saved::Issues{"all"}));
  // Target and action: the click runs the action, the middle click opens the page.
  f.w->simulate_click("crumb-3-Both");
  EXPECT_EQ(actions, 3);
  f.w->simulate_click("crumb-3-Both", gui::MouseButton::Middle);
  ASSERT_EQ(opened->pages.size(), 3u);
  EXPECT_EQ(opened->pages[2], state::SavedPage(state::saved::Issue{"ENG-1"}));
  // The right-click menu offers the page in a new tab.
  f.w->simulate_click("crumb-2-Issues", gui::MouseButton::Right);
  f.redraw();
  ASSERT_TRUE(f.w->bounds_of("menu-row-Open in new tab")) << views_test::all_text(f.w->scene());
  f.w->simulate_click("menu-row-Open in new tab");
  f.redraw();
  EXPECT_EQ(opened->pages.size(), 4u);
}

TEST(PageHeader, PaddingFollowsThePanelToggleAndZoom) {
  struct Case {
    std::uint32_t zoom;
    bool toggle;
    float height, right_pad;
  } cases[] = {{100, false, 45, 8}, {100, true, 45, 44}, {150, false, 67.5f, 12}};
  for (const Case& c : cases) {
    views_test::ZoomScope z(c.zoom);
    frame::set_context_toggle_shown(c.toggle);
    Fixture f([&](gui::Window&, gui::App& cx) {
      return gui::AnyElement(gui::div().w(px(600)).child(
          page_header(cx, {Crumb::plain("Home")}, {}, gui::div().id("actions").w(px(20)).h(px(20))).id("header")));
    });
    frame::set_context_toggle_shown(false);
    auto header = f.bounds("header"), actions = f.bounds("actions");
    EXPECT_EQ(header.size.height, px(c.height));
    EXPECT_FLOAT_EQ((header.origin.x + header.size.width - (actions.origin.x + actions.size.width)).value, c.right_pad);
    EXPECT_FLOAT_EQ((f.bounds("crumb-0-Home").origin.x - header.origin.x).value, 48 * c.zoom / 100.0f);
  }
}

TEST(PageHeader, AWideAfterLeavesTheCurrentCrumbAndCutsItsText) {
  // A listing's header in a narrow window: the trail, then a count and the view buttons.
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto after = gui::div().flex().flex_row().items_center().gap(px(12))
                     .child(gui::div().id("meta").min_w_0().truncate().child("Demo workspace \u00b7 7"))
                     .child(gui::div().id("words").child("two words"))
                     .child(gui::div().id("views").flex_none().w(px(120)).h(px(24)));
    return gui::AnyElement(gui::div().w(px(360)).flex_col().child(
        page_header(cx, {Crumb::to_page("Home", state::saved::Home{}), Crumb::plain("Agents")}, gui::AnyElement(std::move(after)))
            .id("header")));
  });
  const auto header = f.bounds("header"), current = f.bounds("crumb-1-Agents"), views = f.bounds("views");
  // The current page keeps its letter and its ellipsis, inside the bar's padding.
  EXPECT_GE(current.origin.x, header.origin.x + px(48));
  EXPECT_EQ(views_test::text_in(f.w->scene(), current).substr(0, 1), "A");
  // The count cut its text, so the buttons stay inside the bar.
  EXPECT_LE(views.origin.x + views.size.width, header.origin.x + header.size.width - px(8));
  EXPECT_LT(f.bounds("meta").size.width, px(18 * 6.5f));
  // What does not cut stays on its one line.
  EXPECT_EQ(f.bounds("words").size.height, f.bounds("meta").size.height);
}

TEST(PageHeader, ActionsWithoutRoomKeepTheirIconsInsideTheBar) {
  // A page's view switch in a narrow window: its labels give way, down to their icons, so every
  // segment stays inside the bar and the current crumb keeps its letter.
  std::vector<SegmentItem> tabs(3);
  tabs[0].label = "List", tabs[0].icon = "text";
  tabs[1].label = "Canvas", tabs[1].icon = "canvas";
  tabs[2].label = "Graph", tabs[2].icon = "graph";
  Fixture f([&](gui::Window&, gui::App& cx) {
    return gui::AnyElement(gui::div().w(px(240)).flex_col().child(
        page_header(cx, {Crumb::plain("web"), Crumb::plain("All agents")}, {}, segmented_control("views", tabs, 0, false, {}))
            .id("header")));
  });
  const auto header = f.bounds("header"), graph = f.bounds("views-graph");
  EXPECT_LE(graph.origin.x + graph.size.width, header.origin.x + header.size.width - px(8))
      << graph.origin.x.value << "+" << graph.size.width.value << " in " << header.size.width.value;
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("crumb-1-All agents")).substr(0, 1), "A");
  // With room, nothing gives way.
  Fixture wide([&](gui::Window&, gui::App& cx) {
    return gui::AnyElement(gui::div().w(px(900)).flex_col().child(
        page_header(cx, {Crumb::plain("web"), Crumb::plain("All agents")}, {}, segmented_control("views", tabs, 0, false, {}))));
  });
  EXPECT_EQ(views_test::text_in(wide.w->scene(), wide.bounds("views-canvas")), "Canvas");
}

// A segment keeps 6 px between its edges and what it holds, on the side of its "more" button too.
TEST(SegmentedControl, ASegmentPadsItsContentBySixPixels) {
  std::vector<SegmentItem> tabs(2);
  tabs[0].label = "List", tabs[0].icon = "text";
  tabs[0].on_menu = [](gui::Point<gui::Pixels>, gui::Window&, gui::App&) {};
  tabs[0].show_more = true;
  tabs[1].label = "Graph";
  Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().p(px(20)).child(segmented_control("views", tabs, 0, false, {}))); });
  const auto seg = f.bounds("views-list"), more = f.bounds("views-more-0");
  EXPECT_EQ(seg.size.height, px(24));
  auto icons = views_test::svgs(f.w->scene(), "icons/text.svg");
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_FLOAT_EQ(icons[0].bounds.origin.x - seg.origin.x.value, 6.0f);
  EXPECT_FLOAT_EQ((seg.origin.x + seg.size.width - (more.origin.x + more.size.width)).value, 6.0f);
}

TEST(PageHeader, ActionsThatBarelyFitStayInsideTheBarBeforeTheCurrentCrumb) {
  // A space overview at 150 % in a narrow window: a history button and the view switch down to
  // its icons take the whole bar. The switch stays reachable; the trail gives way to it.
  views_test::ZoomScope z(150);
  std::vector<SegmentItem> tabs(3);
  tabs[0].label = "List", tabs[0].icon = "text";
  tabs[1].label = "Canvas", tabs[1].icon = "canvas";
  tabs[2].label = "Graph", tabs[2].icon = "graph";
  Fixture f([&](gui::Window&, gui::App& cx) {
    auto actions = gui::div().flex().items_center().gap(gui::rems(0.75f))
                       .child(gui::div().id("history").flex_none().w(px(50)).h(px(36)))
                       .child(segmented_control("views", tabs, 0, false, {}));
    return gui::AnyElement(gui::div().w(px(310)).flex_col().child(
        page_header(cx, {Crumb::plain("api"), Crumb::plain("All agents")}, {}, gui::AnyElement(std::move(actions))).id("header")));
  });
  const auto header = f.bounds("header"), graph = f.bounds("views-graph"), history = f.bounds("history");
  EXPECT_LE(graph.origin.x + graph.size.width, header.origin.x + header.size.width - px(12))
      << graph.origin.x.value << "+" << graph.size.width.value << " in " << header.size.width.value;
  // Nothing of the trail is drawn under the actions.
  if (auto crumb = f.w->bounds_of("crumb-1-All agents")) {
    EXPECT_LE(crumb->origin.x + crumb->size.width, history.origin.x);
  }
  EXPECT_GE(history.origin.x, header.origin.x + px(72));
}

TEST(CrumbTrail, GapAndChevronFollowTheZoom) {
  struct Case {
    std::uint32_t zoom;
    float chevron, gap;
  } cases[] = {{50, 7, 3}, {150, 21, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    views_test::ZoomScope z(c.zoom);
    Fixture f([&](gui::Window&, gui::App& cx) {
      return gui::AnyElement(gui::div().w(px(900)).child(page_header(cx, {Crumb::plain("Docs"), Crumb::plain("Plans")})));
    });
    auto chevrons = views_test::svgs(f.w->scene(), "icons/chevron.svg");
    ASSERT_EQ(chevrons.size(), 1u);
    const auto& chevron = chevrons[0].bounds;  // device pixels at scale 1
    EXPECT_FLOAT_EQ(chevron.size.width, c.chevron);
    const auto first = f.bounds("crumb-0-Docs"), second = f.bounds("crumb-1-Plans");
    // Between the crumbs and between the chevron and its label.
    EXPECT_FLOAT_EQ(chevron.origin.x - (first.origin.x + first.size.width).value, c.gap);
    EXPECT_FLOAT_EQ(second.origin.x.value - (chevron.origin.x + chevron.size.width), c.gap);
  }
}

TEST(PageLink, RegistryAndActions) {
  Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  auto page = state::SavedPage(state::saved::Issue{"ENG-7"});
  auto act = page_link::action(page);
  // No opener registered: nothing happens.
  f.t.app().update([&](gui::App& cx) { (*act)(f.window(), cx); });
  int first = 0, second = 0;
  page_link::register_window(f.window().id(), [&](state::SavedPage, gui::Window&, gui::App&) { ++first; });
  auto replaced = page_link::register_window(f.window().id(), [&](state::SavedPage p, gui::Window&, gui::App&) {
    EXPECT_EQ(p, state::SavedPage(state::saved::Issue{"ENG-7"}));
    ++second;
  });
  EXPECT_TRUE(replaced);
  f.t.app().update([&](gui::App& cx) {
    (*act)(f.window(), cx);
    (*act)(f.window(), cx);
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
}

TEST(DividedPanel, DividersBetweenRows) {
  for (std::size_t n : {1u, 3u}) {
    Fixture f([&](gui::Window&, gui::App&) {
      std::vector<gui::AnyElement> rows;
      for (std::size_t i = 0; i < n; ++i) rows.push_back(gui::div().h(px(20)).child("Row"));
      return gui::AnyElement(gui::div().w(px(300)).child(divided_panel(std::move(rows))));
    });
    std::size_t dividers = 0;
    for (const auto& q : f.w->scene().quads())
      if (q.bounds.size.height == 1 && views_test::same_color(q.background.solid, with_alpha(pal().line, 0.6f))) ++dividers;
    EXPECT_EQ(dividers, n - 1);
  }
}

TEST(SearchField, HeightScalesButNotItsBorder) {
  views_test::ZoomScope z(150);
  std::optional<gui::Entity<kit::TextEditor>> input;
  Fixture f([&](gui::Window&, gui::App& cx) {
    if (!input) input = kit::TextEditor::make(cx, kit::EditorOptions::input("Search"));
    return gui::AnyElement(gui::div().w(px(300)).child(search_field(*input).id("search")));
  });
  EXPECT_EQ(f.bounds("search").size.height, px(42));
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/search.svg").at(0).bounds.size.width, 21.0f);
  bool one_px_border = false;
  for (const auto& q : f.w->scene().quads())
    if (q.border_widths.top == 1 && views_test::same_color(q.border_colors.top, pal().line)) one_px_border = true;
  EXPECT_TRUE(one_px_border);
}

}  // namespace
