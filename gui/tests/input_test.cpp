#include "gui/tooltip_slot.h"
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gui/lists.h"
#include "gui/test_platform.h"

using namespace std::chrono_literals;

namespace {
using gui::px;

struct Palette {
  gui::Hsla panel = gui::rgb(0x1e1e1e), control_active = gui::rgb(0x3a3a3a), hover = gui::rgb(0x2a2a2a);
  gui::Hsla fg = gui::rgb(0xffffff), fg_muted = gui::rgb(0xbbbbbb), fg_subtle = gui::rgb(0x999999);
  gui::Hsla fg_faint = gui::rgb(0x777777), accent = gui::rgb(0x3388ff);
};

struct TabDrag {
  std::string tab_id;
  gui::SharedString label;
};

struct Ghost {
  gui::SharedString label;
  gui::AnyElement render(gui::Window&, gui::Context<Ghost>&) { return gui::div().id("ghost").child(label); }
};

// A strip of tab chips laid out the way the workbench's tab bar does.
struct Strip {
  struct Tab {
    std::string id, label;
    bool preview = false;
  };
  std::vector<Tab> tabs;
  std::optional<std::string> active;
  std::optional<std::string> drop_target;
  std::vector<std::string> log;
  std::vector<gui::Bounds<gui::Pixels>> chip_bounds;
  Palette pal;

  gui::AnyElement render(gui::Window&, gui::Context<Strip>& cx) {
    auto bar = gui::div().id("tab-bar").flex().gap(px(2)).w(px(800)).h(px(36)).items_center();
    bar.on_drag_move<TabDrag>(gui::listener(cx.weak_entity(), [](Strip& me, const gui::DragMoveEvent& e, gui::Window&, gui::Context<Strip>& cx) {
      // Pointer inside the bar: the chip under it becomes the target.
      std::optional<std::string> target;
      if (e.bounds.contains(e.position))
        for (std::size_t i = 0; i < me.chip_bounds.size(); ++i)
          if (me.chip_bounds[i].contains(e.position)) target = me.tabs[i].id;
      if (target != me.drop_target) {
        me.drop_target = target;
        cx.notify();
      }
    }));
    bar.on_drop<TabDrag>(gui::listener(cx.weak_entity(), [](Strip& me, const TabDrag& d, gui::Window&, gui::Context<Strip>& cx) {
      auto target = std::exchange(me.drop_target, std::nullopt);
      if (target && *target != d.tab_id) me.log.push_back("merge " + d.tab_id + " into " + *target);
      cx.notify();
    }));
    for (std::size_t i = 0; i < tabs.size(); ++i) bar.child(render_tab(tabs[i], i, cx));
    return gui::AnyElement(std::move(bar));
  }

  gui::AnyElement render_tab(const Tab& tab, std::size_t ix, gui::Context<Strip>& cx) {
    bool is_active = active == tab.id;
    bool is_target = drop_target == tab.id;
    gui::Hsla control_bg = is_active ? pal.control_active : pal.hover;
    auto self = cx.weak_entity();
    std::string id = tab.id;
    auto chip = gui::div()
                    .id("tab." + id).group("tab-" + id)
                    .relative_().flex().flex_none().items_center().rounded(px(6)).h(px(28)).max_w(px(224))
                    .pl(px(10)).pr(px(6)).text_size(px(12)).font_weight(gui::FontWeight::Medium).cursor_pointer();
    if (is_active) chip.bg(pal.control_active).text_color(pal.fg);
    else if (!is_target) chip.text_color(pal.fg_subtle).hover([p = pal](gui::StyleRefinement& s) { s.bg(p.hover).text_color(p.fg_muted); });
    if (is_target) chip.bg(pal.accent.opacity(0.18f)).text_color(pal.fg);  // overrides hover
    chip.on_click(gui::listener(self, [id, preview = tab.preview](Strip& me, const gui::ClickEvent& e, gui::Window&, gui::Context<Strip>& cx) {
          if (e.click_count() == 2) me.log.push_back(std::string(preview ? "pin " : "rename ") + id);
          else me.active = id, me.log.push_back("activate " + id);
          cx.notify();
        }))
        .on_mouse_up(gui::MouseButton::Middle, gui::listener(self, [id](Strip& me, const gui::MouseUpEvent&, gui::Window&, gui::Context<Strip>&) {
          me.log.push_back("close " + id);
        }))
        .on_mouse_down(gui::MouseButton::Right, gui::listener(self, [id](Strip& me, const gui::MouseDownEvent&, gui::Window&, gui::Context<Strip>&) {
          me.log.push_back("menu " + id);
        }))
        .on_drag<TabDrag>(TabDrag{id, tab.label}, [](const TabDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& cx) {
          return gui::AnyView(cx.new_entity<Ghost>([&](auto&) { return Ghost{d.label}; }));
        })
        .tooltip_text(tab.label)
        .child(gui::div().flex().min_w_0().items_center().py(gui::rems(0.25f)).gap(px(6)).pr(px(4))
                   .child(gui::svg("icons/terminal.svg").size(px(14)))
                   .child(gui::div().id("label." + id).overflow_hidden().whitespace_nowrap().text_ellipsis().child(tab.label)))
        .child(gui::div().id("close-tab-" + id).absolute().top(px(0)).bottom(px(0)).right(px(4)).pl(px(2)).flex().items_center()
                   .bg(control_bg).opacity(0).group_hover("tab-" + id, [](gui::StyleRefinement& s) { s.opacity(1); })
                   .child(gui::div().absolute().top(px(0)).bottom(px(0)).left(px(-16)).w(px(16))
                              .bg(gui::linear_gradient(90, control_bg.opacity(0), control_bg)))
                   .child(gui::div().id("close-tab-button-" + id).size(px(16)).rounded(px(4)).flex().items_center().justify_center()
                              .cursor_pointer().hover([p = pal](gui::StyleRefinement& s) { s.bg(p.hover); })
                              .on_click(gui::listener(self, [id](Strip& me, const gui::ClickEvent&, gui::Window& w, gui::Context<Strip>&) {
                                w.stop_propagation();
                                me.log.push_back("close " + id);
                              }))
                              .child(gui::svg("icons/tab-close.svg").size(px(12)).text_color(pal.fg_faint))));
    // The strip records the chips' bounds at each layout.
    auto record = gui::probe([self, ix](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& cx) {
      self.update(cx, [&](Strip& me, auto&) {
        if (me.chip_bounds.size() <= ix) me.chip_bounds.resize(ix + 1);
        me.chip_bounds[ix] = b;
      });
    });
    return gui::AnyElement(std::move(chip.child(std::move(record.absolute().inset(px(0))))));
  }
};

struct StripFixture {
  gui::TestApp t;
  gui::Entity<Strip> strip;
  std::optional<gui::TestWindow> w;
  StripFixture() {
    strip = t.app().new_entity<Strip>([](auto&) {
      Strip s;
      s.tabs = {{"t1", "Build logs of the nightly run of the release branch"}, {"t2", "Agent", true}, {"t3", "Shell"}};
      s.active = "t1";
      return s;
    });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(strip); }));
  }
  std::vector<std::string> take_log() {
    return strip.update(t.app(), [](Strip& s, auto&) { return std::exchange(s.log, {}); });
  }
  float opacity_of_close(const char* id) {
    auto b = *w->bounds_of(id);
    for (auto& q : w->scene().quads())
      if (q.bounds.origin.x == b.origin.x.value && q.bounds.size.width == b.size.width.value) return q.opacity;
    return -1;
  }
};

TEST(TabChip, StyleAsDescribed) {
  StripFixture f;
  auto chip = *f.w->bounds_of("tab.t1");
  EXPECT_FLOAT_EQ(chip.size.height.value, 28);
  EXPECT_LE(chip.size.width.value, 224);
  EXPECT_FLOAT_EQ(chip.size.width.value, 224) << "a long label is cut at the maximum width";
  auto close = *f.w->bounds_of("close-tab-t1");
  EXPECT_FLOAT_EQ(close.right().value, chip.right().value - 4);
  EXPECT_FLOAT_EQ(close.size.height.value, 28);
  EXPECT_TRUE(f.w->scene().has_quad_with_background(Palette{}.control_active));
  // The close control shows only while its chip's group is hovered.
  EXPECT_FLOAT_EQ(f.opacity_of_close("close-tab-t1"), 0);
  f.w->simulate_hover("tab.t1");
  EXPECT_FLOAT_EQ(f.opacity_of_close("close-tab-t1"), 1);
  EXPECT_EQ(f.t.platform().cursor, gui::CursorStyle::PointingHand);
  // Hovering an inactive chip paints its hover background.
  f.w->simulate_hover("tab.t3");
  EXPECT_TRUE(f.w->scene().has_quad_with_background(Palette{}.hover));
}

TEST(TabChip, ClicksCountsButtonsAndStopPropagation) {
  StripFixture f;
  f.w->simulate_click("tab.t3");
  f.w->simulate_click("tab.t3", gui::MouseButton::Left, 2);
  f.w->simulate_click("tab.t2", gui::MouseButton::Left, 2);
  f.w->simulate_click("tab.t2", gui::MouseButton::Middle);
  f.w->simulate_click("tab.t1", gui::MouseButton::Right);
  f.w->simulate_click("close-tab-button-t1");
  EXPECT_EQ(f.take_log(), (std::vector<std::string>{"activate t3", "rename t3", "pin t2", "close t2", "menu t1", "close t1"}));
}

TEST(TabChip, DragATabOntoAnotherChip) {
  StripFixture f;
  auto from = f.w->center_of("tab.t1");
  auto to = f.w->center_of("tab.t3");
  f.w->simulate_drag_to(from, to, /*release=*/false);
  ASSERT_TRUE(f.w->window().has_active_drag());
  EXPECT_EQ(f.w->window().active_drag<TabDrag>()->tab_id, "t1");
  auto ghost = f.w->bounds_of("ghost");
  ASSERT_TRUE(ghost) << "the ghost follows the pointer";
  EXPECT_FLOAT_EQ(ghost->origin.x.value, to.x.value - (from.x.value - f.w->bounds_of("tab.t1")->origin.x.value));
  EXPECT_EQ(f.strip.read(f.t.app()).drop_target, "t3");
  EXPECT_TRUE(f.w->scene().has_quad_with_background(Palette{}.accent.opacity(0.18f)));
  f.w->simulate_mouse_up(to);
  EXPECT_FALSE(f.w->window().has_active_drag());
  EXPECT_EQ(f.take_log(), std::vector<std::string>{"merge t1 into t3"}) << "a drag is not a click";
  EXPECT_FALSE(f.w->bounds_of("ghost"));
}

TEST(TabChip, EscapeCancelsADrag) {
  StripFixture f;
  f.w->simulate_drag_to(f.w->center_of("tab.t1"), f.w->center_of("tab.t3"), false);
  ASSERT_TRUE(f.w->window().has_active_drag());
  f.w->simulate_keystrokes("escape");
  EXPECT_FALSE(f.w->window().has_active_drag());
  f.w->simulate_mouse_up(f.w->center_of("tab.t3"));
  EXPECT_TRUE(f.take_log().empty());
}

TEST(TabChip, TooltipAfterADelay) {
  StripFixture f;
  f.w->simulate_hover("tab.t3");
  EXPECT_FALSE(f.w->bounds_of("tooltip"));
  f.t.advance_clock(600ms);
  EXPECT_TRUE(f.w->bounds_of("tooltip"));
  f.w->simulate_mouse_move({px(700), px(300)});
  EXPECT_FALSE(f.w->bounds_of("tooltip"));
}

// A hold (the kit's open menus) keeps a hovered tooltip waiting; once it lets go, the tooltip shows.
TEST(TabChip, AHeldTooltipWaitsUntilTheHoldEnds) {
  StripFixture f;
  bool holding = true;
  gui::tooltip_slot::set_hold(f.t.app(), [&](gui::Window&, gui::App&) { return holding; });
  f.w->simulate_hover("tab.t3");
  f.t.advance_clock(600ms);
  EXPECT_FALSE(f.w->bounds_of("tooltip"));
  holding = false;
  f.w->window().refresh();  // the menu going away redraws the window
  EXPECT_TRUE(f.w->bounds_of("tooltip"));
  gui::tooltip_slot::set_hold(f.t.app(), nullptr);
}

// A tab dragged over the others shows no tooltip of the tab under it; after the drop it may.
TEST(TabChip, NoTooltipWhileATabIsDragged) {
  StripFixture f;
  f.w->draw();
  f.w->simulate_drag_to(f.w->center_of("tab.t1"), f.w->center_of("tab.t3"), false);
  f.t.advance_clock(600ms);
  EXPECT_FALSE(f.w->bounds_of("tooltip"));
}

// ---- other elements

struct Tree {
  std::function<gui::AnyElement(gui::Window&, gui::Context<Tree>&)> build;
  gui::AnyElement render(gui::Window& w, gui::Context<Tree>& cx) { return build(w, cx); }
};

struct TreeFixture {
  gui::TestApp t;
  gui::Entity<Tree> view;
  std::optional<gui::TestWindow> w;
  explicit TreeFixture(std::function<gui::AnyElement(gui::Window&, gui::Context<Tree>&)> build) {
    view = t.app().new_entity<Tree>([&](auto&) { return Tree{std::move(build)}; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(view); }));
  }
};

// Many boxes or contours in one call paint what one call each paints, clipped the same way.
TEST(Painting, BatchedQuadsAndContoursPaintWhatSingleCallsPaint) {
  bool batched = false;
  const gui::Hsla fill = gui::rgb(0x336699).opacity(0.45f), border = gui::rgb(0xff8800);
  const std::vector<gui::Window::QuadPaint> boxes = {
      {{{px(2), px(3)}, {px(30), px(10)}}, px(4), fill, border, px(1)},
      {{{px(20), px(8)}, {px(30), px(10)}}, px(2.5f), border, fill, px(2)},  // over the first
      {{{px(500), px(8)}, {px(30), px(10)}}, px(2), fill, border, px(1)},    // clipped away
  };
  const std::vector<gui::Point<gui::Pixels>> points = {{px(1), px(1)}, {px(9), px(4)}, {px(20), px(30)}, {px(2), px(5)}, {px(7), px(7)}};
  const std::vector<std::size_t> ends = {2, 5};
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size(px(200)).child(gui::canvas({}, [&](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
      w.push_content_mask({b.origin, {px(100), px(100)}});
      w.push_opacity(0.5f);
      const gui::Point<gui::Pixels> at{b.origin.x + px(5), b.origin.y + px(6)};
      if (batched) {
        w.paint_quads(at, boxes);
        w.paint_contours(points, ends, border, false, px(1.5f), std::vector{px(3), px(2)});
      } else {
        for (const auto& q : boxes)
          w.paint_quad({{at.x + q.bounds.origin.x, at.y + q.bounds.origin.y}, q.bounds.size}, gui::Corners<gui::Pixels>::all(q.radius),
                       q.fill, gui::Edges<gui::Pixels>::all(q.border_width), q.border_color);
        w.paint_path({{points.begin(), points.begin() + 2}, {points.begin() + 2, points.end()}}, border, false, px(1.5f), {px(3), px(2)});
      }
      w.pop_opacity();
      w.pop_content_mask();
    })));
  });
  const std::vector<gui::Quad> single_quads = f.w->scene().quads();
  const std::vector<gui::Path> single_paths = f.w->scene().paths();
  batched = true;
  f.w->window().refresh();
  f.w->draw();
  const auto& quads = f.w->scene().quads();
  const auto& paths = f.w->scene().paths();
  ASSERT_EQ(single_quads.size(), 2u);
  ASSERT_EQ(quads.size(), single_quads.size());
  for (std::size_t i = 0; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].bounds, single_quads[i].bounds);
    EXPECT_EQ(quads[i].content_mask, single_quads[i].content_mask);
    EXPECT_EQ(quads[i].background, single_quads[i].background);
    EXPECT_EQ(quads[i].border_widths, single_quads[i].border_widths);
    EXPECT_EQ(quads[i].border_colors, single_quads[i].border_colors);
    EXPECT_EQ(quads[i].corner_radii, single_quads[i].corner_radii);
    EXPECT_EQ(quads[i].opacity, single_quads[i].opacity);
    EXPECT_EQ(quads[i].order, single_quads[i].order);
  }
  ASSERT_EQ(paths.size(), 1u);
  ASSERT_EQ(single_paths.size(), 1u);
  EXPECT_EQ(paths[0].contours, single_paths[0].contours);
  EXPECT_EQ(paths[0].dashes, single_paths[0].dashes);
  EXPECT_EQ(paths[0].stroke_width, single_paths[0].stroke_width);
  EXPECT_EQ(paths[0].color, single_paths[0].color);
  EXPECT_EQ(paths[0].content_mask, single_paths[0].content_mask);
  EXPECT_EQ(paths[0].opacity, single_paths[0].opacity);
  EXPECT_EQ(paths[0].order, single_paths[0].order);  // above the boxes it crosses
  EXPECT_GT(paths[0].order, quads[0].order);
}

TEST(Elements, ScrollContainerMovesItsChildrenAndClamps) {
  gui::ScrollHandle handle;
  TreeFixture f([&](gui::Window&, auto&) {
    auto col = gui::div().id("scroller").flex().flex_col().h(px(100)).w(px(100)).overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < 10; ++i) col.child(gui::div().id("row" + std::to_string(i)).h(px(30)).flex_none());
    return gui::AnyElement(std::move(col));
  });
  EXPECT_FLOAT_EQ(f.w->bounds_of("row1")->origin.y.value, 30);
  f.w->simulate_scroll("scroller", gui::ScrollDelta::of_pixels(px(0), px(-45)));
  EXPECT_FLOAT_EQ(handle.offset().y.value, 45);
  EXPECT_FLOAT_EQ(f.w->bounds_of("row1")->origin.y.value, -15);
  f.w->simulate_scroll("scroller", gui::ScrollDelta::of_lines(0, -100));
  EXPECT_FLOAT_EQ(handle.offset().y.value, 200);  // 300 of content in 100 of view
  handle.scroll_to_child(0);
  f.w->window().refresh();
  EXPECT_FLOAT_EQ(f.w->bounds_of("row0")->origin.y.value, 0);
}

// A scroll box is a row unless told otherwise, so its one child is stretched to the box's height
// and its rows run past that child: they still scroll, all the way, as far as nothing clips them.
TEST(Elements, WhatOverflowsAStretchedChildScrolls) {
  gui::ScrollHandle handle;
  TreeFixture f([&](gui::Window&, auto&) {
    auto col = gui::div().id("rows").flex().flex_col();
    for (int i = 0; i < 10; ++i) col.child(gui::div().id("row" + std::to_string(i)).h(px(30)).flex_none());
    auto clipped = gui::div().id("clipped").flex().flex_col().overflow_hidden();
    for (int i = 0; i < 10; ++i) clipped.child(gui::div().h(px(30)).flex_none());
    return gui::AnyElement(gui::div().id("scroller").h(px(100)).w(px(200)).overflow_y_scroll().track_scroll(handle)
                               .child(std::move(col)).child(gui::div().w(px(50)).child(std::move(clipped))));
  });
  f.w->simulate_scroll("scroller", gui::ScrollDelta::of_lines(0, -100));
  EXPECT_FLOAT_EQ(handle.offset().y.value, 200);  // the rows' 300, not the clipped column's
  EXPECT_FLOAT_EQ(f.w->bounds_of("row9")->origin.y.value, 70);
}

TEST(Elements, AVerticalWheelScrollsSidewaysWhereOnlySidewaysScrollsOrWithShift) {
  struct Case {
    const char* name;
    bool scrolls_y;
    gui::Modifiers modifiers;
    float x, y;  // the offsets after one 40 px turn down
  };
  gui::Modifiers shift;
  shift.shift = true;
  const Case cases[] = {
      {"row that scrolls only sideways", false, {}, 40, 0},
      {"both ways, plain wheel", true, {}, 0, 40},
      {"both ways, shift held", true, shift, 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gui::ScrollHandle handle;
    TreeFixture f([&](gui::Window&, auto&) {
      auto area = gui::div().id("area").flex().w(px(100)).h(px(100)).overflow_x_scroll().track_scroll(handle);
      if (c.scrolls_y) {  // one 150 px child a line: wider and, together, taller than the area
        area.flex_wrap();
        area.overflow_y_scroll();
      }
      for (int i = 0; i < 10; ++i) area.child(gui::div().w(px(150)).h(px(60)).flex_none());
      return gui::AnyElement(std::move(area));
    });
    f.w->simulate_scroll("area", gui::ScrollDelta::of_pixels(px(0), px(-40)), gui::TouchPhase::Moved, c.modifiers);
    EXPECT_FLOAT_EQ(handle.offset().x.value, c.x);
    EXPECT_FLOAT_EQ(handle.offset().y.value, c.y);
  }
}

TEST(Elements, DragMovesReachEveryListenerWhateverStopsTheMove) {
  std::vector<float> moves;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>&) {
    return gui::AnyElement(
        gui::div().id("root").size(px(200))
            .on_drag_move<TabDrag>([&](const gui::DragMoveEvent& e, gui::Window&, gui::App&) { moves.push_back(e.position.x.value); })
            .child(gui::div().id("handle").size(px(200))
                       .on_mouse_move([](const gui::MouseMoveEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                       .on_drag<TabDrag>(TabDrag{"t1", "One"}, [](const TabDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& cx) {
                         return gui::AnyView(cx.new_entity<Ghost>([&](auto&) { return Ghost{d.label}; }));
                       })));
  });
  f.w->simulate_drag_to({px(10), px(10)}, {px(90), px(10)}, /*release=*/false);
  ASSERT_TRUE(f.w->window().has_active_drag());
  EXPECT_FALSE(moves.empty());
  EXPECT_FLOAT_EQ(moves.back(), 90);
}

TEST(Elements, UniformListBuildsOnlyVisibleRows) {
  gui::UniformListScrollHandle handle;
  std::size_t built = 0;
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::uniform_list("rows", 300, [&](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                             std::vector<gui::AnyElement> v;
                             for (auto i = from; i < to; ++i, ++built) v.push_back(gui::div().id("r" + std::to_string(i)).h(px(20)));
                             return v;
                           }).track_scroll(handle).h(px(100)).w(px(200)));
  });
  EXPECT_EQ(handle.visible_range(), (std::pair<std::size_t, std::size_t>{0, 6}));
  EXPECT_LT(built, 10u);
  handle.scroll_to_item(150);
  f.w->window().refresh();
  auto b = f.w->bounds_of("r150");
  ASSERT_TRUE(b);
  EXPECT_FLOAT_EQ(b->bottom().value, 100);
  EXPECT_FALSE(f.w->bounds_of("r0"));
}

TEST(Elements, ListOfVaryingHeightsKeepsHeightsAcrossSplices) {
  std::vector<float> heights = {10, 20, 30, 40, 50, 60};
  gui::ListState state(heights.size(), [&](std::size_t ix, gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("item" + std::to_string(ix)).h(px(heights[ix])));
  });
  TreeFixture f([&](gui::Window&, auto&) { return gui::AnyElement(gui::list(state).h(px(70)).w(px(100))); });
  EXPECT_FLOAT_EQ(state.bounds_for_item(2)->origin.y.value, 30);
  state.scroll_to_item(3);
  f.w->window().refresh();
  f.w->draw();
  EXPECT_FLOAT_EQ(state.bounds_for_item(3)->origin.y.value, 0);
  heights.insert(heights.begin(), 5);
  state.splice(0, 0, 1);
  EXPECT_EQ(state.scroll_top().item_ix, 4u);
  f.w->window().refresh();
  EXPECT_FLOAT_EQ(f.w->bounds_of("item4")->origin.y.value, 0);
  // Scrolled to the last row: the rows are pulled down so that the last ends at the bottom.
  state.scroll_to_item(6);
  f.w->window().refresh();
  f.w->draw();
  EXPECT_FLOAT_EQ(state.bounds_for_item(6)->bottom().value, 70);
  EXPECT_EQ(state.scroll_top().item_ix, 5u);
  EXPECT_FLOAT_EQ(state.scroll_top().offset_in_item.value, 50 - 10);
}

// Both virtual lists, built the same way: rows are "r<i>", 20 px high, with a label.
using RowFn = std::function<gui::AnyElement(std::size_t)>;
struct ListKind {
  const char* name;
  std::function<gui::AnyElement(RowFn)> make;  // a list 200 wide and 100 high
};
std::vector<ListKind> list_kinds() {
  return {
      {"uniform_list",
       [](RowFn row) {
         return gui::AnyElement(gui::uniform_list("rows", 50, [row](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                                  std::vector<gui::AnyElement> v;
                                  for (auto i = from; i < to; ++i) v.push_back(row(i));
                                  return v;
                                }).w(px(200)).h(px(100)));
       }},
      {"list",
       [](RowFn row) {
         auto state = std::make_shared<gui::ListState>(50, [row](std::size_t ix, gui::Window&, gui::App&) { return row(ix); });
         return gui::AnyElement(gui::div().id("rows").w(px(200)).h(px(100)).child(gui::list(*state).size_full()));
       }},
  };
}

bool drew_text_in(const gui::Scene& scene, gui::Hsla color) {
  for (const auto& g : scene.monochrome_sprites())
    if (g.color == color.to_rgba()) return true;
  return false;
}

TEST(Lists, RowsInheritTheTextStyleAroundThemAndFillTheWidth) {
  const gui::Hsla red = gui::rgb(0xff0000), blue = gui::rgb(0x0000ff);
  for (const auto& kind : list_kinds()) {
    SCOPED_TRACE(kind.name);
    auto row = [](std::size_t i) -> gui::AnyElement {
      auto r = gui::div().id("r" + std::to_string(i)).h(px(20)).child("row " + std::to_string(i));
      if (i == 1) r.w(px(50));  // a width of its own stands
      if (i == 2) r.text_color(gui::rgb(0x0000ff));
      return r;
    };
    // The list is laid out inside a parent that sets the text colour and size.
    TreeFixture f([&](gui::Window&, auto&) {
      return gui::AnyElement(gui::div().text_color(red).text_size(px(10)).child(kind.make(row)));
    });
    EXPECT_TRUE(drew_text_in(f.w->scene(), red));
    EXPECT_TRUE(drew_text_in(f.w->scene(), blue));
    EXPECT_FALSE(drew_text_in(f.w->scene(), gui::black()));
    auto first = *f.w->bounds_of("r0");
    EXPECT_FLOAT_EQ(first.size.width.value, 200);
    EXPECT_FLOAT_EQ(first.size.height.value, 20);
    EXPECT_FLOAT_EQ(f.w->bounds_of("r1")->size.width.value, 50);
    EXPECT_FLOAT_EQ(f.w->bounds_of("r1")->origin.y.value, 20);
  }
}

TEST(Lists, MarginsOfARowAreKeptWhileItStretches) {
  for (const auto& kind : list_kinds()) {
    SCOPED_TRACE(kind.name);
    TreeFixture f([&](gui::Window&, auto&) {
      return kind.make([](std::size_t i) { return gui::AnyElement(gui::div().id("r" + std::to_string(i)).h(px(20)).mx(px(4)).mb(px(2))); });
    });
    auto b = *f.w->bounds_of("r1");
    EXPECT_FLOAT_EQ(b.origin.x.value, 4);
    EXPECT_FLOAT_EQ(b.size.width.value, 192);
    EXPECT_FLOAT_EQ(b.origin.y.value, 22);  // the margin box is the row's share
  }
}

TEST(Lists, ARowsOwnWheelListenerHearsTheWheelBeforeTheList) {
  for (const auto& kind : list_kinds()) {
    SCOPED_TRACE(kind.name);
    int heard = 0;
    TreeFixture f([&](gui::Window&, auto&) {
      return kind.make([&](std::size_t i) {
        return gui::AnyElement(gui::div().id("r" + std::to_string(i)).h(px(20)).on_scroll_wheel(
            [&](const gui::ScrollWheelEvent&, gui::Window& w, gui::App&) {
              ++heard;
              w.stop_propagation();
            }));
      });
    });
    f.w->simulate_scroll("r1", gui::ScrollDelta::of_pixels(px(0), px(-40)));
    f.w->draw();
    EXPECT_EQ(heard, 1);
    EXPECT_FLOAT_EQ(f.w->bounds_of("r1")->origin.y.value, 20);  // the row kept it: the list stayed
  }
}

// The wheel moves another row under a still pointer: the row that was under it hears it leave
// (its tooltip goes) and the row now under it hears it enter, as a move to that point would tell.
// Fifty 20 px rows that log their hover, in lists that keep their scroll from frame to frame,
// 200 wide and 100 high.
struct HoverRows {
  std::vector<std::string> log;
  std::function<gui::AnyElement(std::size_t)> row = [this](std::size_t i) {
    std::string id = "r" + std::to_string(i);
    return gui::AnyElement(gui::div().id(gui::SharedString(id)).h(px(20)).flex_none().tooltip_text("row tip").on_hover(
        [this, id](const bool& in, gui::Window&, gui::App&) { log.push_back((in ? "enter " : "leave ") + id); }));
  };
  gui::UniformListScrollHandle uniform;
  gui::ListState varying{50, [this](std::size_t i, gui::Window&, gui::App&) { return row(i); }};
  // The lists that draw only the rows in view.
  std::vector<std::pair<const char*, std::function<gui::AnyElement()>>> virtual_lists() {
    return {
        {"uniform_list",
         [this] {
           return gui::AnyElement(gui::uniform_list("rows", 50, [this](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                                    std::vector<gui::AnyElement> v;
                                    for (auto i = from; i < to; ++i) v.push_back(row(i));
                                    return v;
                                  }).track_scroll(uniform).w(px(200)).h(px(100)));
         }},
        {"list", [this] { return gui::AnyElement(gui::div().w(px(200)).h(px(100)).child(gui::list(varying).size_full())); }},
    };
  }
};

TEST(Lists, AWheelScrollUnderAStillPointerMovesTheHoverToTheNewRow) {
  HoverRows rows;
  auto& log = rows.log;
  gui::ScrollHandle plain;
  auto kinds = rows.virtual_lists();
  kinds.emplace_back("scroll container", [&] {
    auto col = gui::div().id("rows").flex().flex_col().w(px(200)).h(px(100)).overflow_y_scroll().track_scroll(plain);
    for (std::size_t i = 0; i < 50; ++i) col.child(rows.row(i));
    return gui::AnyElement(std::move(col));
  });
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    log.clear();
    TreeFixture f([&](gui::Window&, auto&) { return make(); });
    f.w->simulate_hover("r1");
    f.t.advance_clock(600ms);
    ASSERT_TRUE(f.w->bounds_of("tooltip"));
    const gui::Point<gui::Pixels> at = f.w->center_of("r1");
    f.w->dispatch_scroll_at(at, gui::ScrollDelta::of_pixels(px(0), px(-20)));
    f.t.run_until_parked();
    EXPECT_FLOAT_EQ(f.w->bounds_of("r2")->origin.y.value, 20);  // r2 is where r1 was
    // In the order a move gives them (the row drawn later hears it first).
    EXPECT_EQ(log, (std::vector<std::string>{"enter r1", "enter r2", "leave r1"}));
    EXPECT_FALSE(f.w->bounds_of("tooltip"));
    // A move to the same point finds nothing new to tell.
    f.w->simulate_mouse_move(at);
    EXPECT_EQ(log.size(), 3u);
    // The new row's tooltip comes after its own delay.
    f.t.advance_clock(600ms);
    EXPECT_TRUE(f.w->bounds_of("tooltip"));
  }
}

TEST(Lists, AHoveredRowThatStopsBeingDrawnHearsItsLeave) {
  HoverRows rows;
  auto& log = rows.log;
  for (const auto& [name, make] : rows.virtual_lists()) {
    SCOPED_TRACE(name);
    log.clear();
    TreeFixture f([&](gui::Window&, auto&) { return make(); });
    f.w->simulate_hover("r1");
    // Far enough that r1 is no longer drawn at all.
    f.w->dispatch_scroll_at(f.w->center_of("r1"), gui::ScrollDelta::of_pixels(px(0), px(-400)));
    f.t.run_until_parked();
    ASSERT_FALSE(f.w->bounds_of("r1"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "leave r1"), 1);
  }
  // A hovered element taken out of the tree hears it too, once.
  log.clear();
  bool shown = true;
  TreeFixture f([&](gui::Window&, auto&) {
    auto box = gui::div().flex().flex_col().w(px(200)).h(px(100));
    if (shown) box = std::move(box).child(rows.row(0));
    return gui::AnyElement(std::move(box));
  });
  f.w->simulate_hover("r0");
  shown = false;
  for (int frame = 0; frame < 2; ++frame) {
    f.view.update(f.t.app(), [](Tree&, gui::Context<Tree>& cx) { cx.notify(); });
    f.t.run_until_parked();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"enter r0", "leave r0"}));
}

TEST(Lists, APointerThatLeavesTheWindowLeavesWhatItHovered) {
  HoverRows rows;
  TreeFixture f([&](gui::Window&, auto&) { return rows.virtual_lists().front().second(); });
  f.w->simulate_hover("r1");
  f.t.advance_clock(600ms);
  ASSERT_TRUE(f.w->bounds_of("tooltip"));
  f.w->window().dispatch_input(gui::MouseExitEvent{{px(-1e6f), px(-1e6f)}, {}});
  f.t.run_until_parked();
  EXPECT_EQ(rows.log, (std::vector<std::string>{"enter r1", "leave r1"}));
  EXPECT_FALSE(f.w->bounds_of("tooltip"));
  // Back over the row, it is entered again.
  f.w->simulate_hover("r1");
  EXPECT_EQ(rows.log.back(), "enter r1");
}

TEST(Scrolling, ANotchIsThreeLinesOfDefaultTextAndPixelsStandAsTheyAre) {
  // 16 px rem: default text is 20.8 px high, so a notch is 62.4 px.
  const float notch = 3 * 16 * 1.3f;
  struct Case {
    const char* name;
    std::function<gui::AnyElement(std::function<float()>&)> make;  // sets how to read the offset
  };
  gui::ScrollHandle scroll;
  gui::UniformListScrollHandle uniform;
  gui::ListState list(100, [](std::size_t i, gui::Window&, gui::App&) { return gui::AnyElement(gui::div().id("r" + std::to_string(i)).h(px(20))); });
  std::vector<Case> cases = {
      {"scroll container",
       [&](std::function<float()>& offset) {
         offset = [&] { return scroll.offset().y.value; };
         auto col = gui::div().id("area").flex_col().w(px(100)).h(px(100)).overflow_y_scroll().track_scroll(scroll);
         for (int i = 0; i < 100; ++i) col.child(gui::div().h(px(20)).flex_none());
         return gui::AnyElement(std::move(col));
       }},
      {"uniform_list",
       [&](std::function<float()>& offset) {
         offset = [&] { return uniform.offset().value; };
         return gui::AnyElement(gui::uniform_list("area", 100, [](std::size_t from, std::size_t to, gui::Window&, gui::App&) {
                                  std::vector<gui::AnyElement> v;
                                  for (auto i = from; i < to; ++i) v.push_back(gui::div().h(px(20)));
                                  return v;
                                }).track_scroll(uniform).w(px(100)).h(px(100)));
       }},
      {"list",
       [&](std::function<float()>& offset) {
         offset = [&] {
           auto top = list.scroll_top();
           return 20 * float(top.item_ix) + top.offset_in_item.value;
         };
         return gui::AnyElement(gui::div().id("area").w(px(100)).h(px(100)).child(gui::list(list).size_full()));
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<float()> offset;
    TreeFixture f([&](gui::Window&, auto&) { return c.make(offset); });
    f.w->simulate_scroll("area", gui::ScrollDelta::of_lines(0, -1));
    EXPECT_NEAR(offset(), notch, 0.01);
    f.w->draw();
    f.w->simulate_scroll("area", gui::ScrollDelta::of_pixels(px(0), px(-5)));
    EXPECT_NEAR(offset(), notch + 5, 0.01);
    f.w->draw();
    f.w->simulate_scroll("area", gui::ScrollDelta::of_lines(0, 0.5f));  // half a notch back
    EXPECT_NEAR(offset(), notch / 2 + 5, 0.01);
  }
}

TEST(Elements, AnchoredStaysInsideTheWindow) {
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size_full().child(
        gui::anchored().position({px(1250), px(10)}).child(gui::div().id("menu").w(px(100)).h(px(50)))));
  });
  auto b = *f.w->bounds_of("menu");
  EXPECT_FLOAT_EQ(b.right().value, 1250);  // flipped to the left of the point
  EXPECT_FLOAT_EQ(b.top().value, 10);
}

TEST(Elements, TooltipsOpenBelowThePointerAndStayInsideTheWindow) {
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().id("area").size_full().tooltip_text("A tooltip of some length"));
  });
  struct Case {
    float x, y;
    const char* where;
  };
  // A window of 1280 x 800.
  for (const Case& c : {Case{100, 100, "middle"}, Case{100, 795, "bottom"}, Case{1275, 100, "right"}, Case{1275, 795, "corner"}}) {
    SCOPED_TRACE(c.where);
    f.w->simulate_mouse_move({px(c.x), px(c.y)});
    f.t.advance_clock(600ms);
    f.w->window().refresh();  // shown, it is placed at the pointer of each frame
    f.w->draw();
    auto b = f.w->bounds_of("tooltip");
    ASSERT_TRUE(b);
    EXPECT_GE(b->left().value, 0);
    EXPECT_LE(b->right().value, 1280);
    EXPECT_GE(b->top().value, 0);
    EXPECT_LE(b->bottom().value, 800);
    if (c.y < 400) EXPECT_FLOAT_EQ(b->top().value, c.y + 20) << "below the pointer's arrow";
    else EXPECT_FLOAT_EQ(b->bottom().value, c.y - 4) << "above the pointer, not over it";
    if (c.x < 640) EXPECT_FLOAT_EQ(b->left().value, c.x);
    else EXPECT_FLOAT_EQ(b->right().value, c.x);
  }
}

// The plain tooltip is sized in rems: at a window's 150 % rem its text, padding and box are
// half as large again as at 100 %, like the content around it.
TEST(Elements, TooltipsFollowTheWindowsRem) {
  std::vector<gui::Size<gui::Pixels>> sizes;
  for (float rem : {16.0f, 24.0f}) {
    TreeFixture f([&](gui::Window&, auto&) { return gui::AnyElement(gui::div().id("area").size(px(100)).tooltip_text("Add filter")); });
    f.w->window().set_rem_size(px(rem));
    f.w->simulate_hover("area");
    f.t.advance_clock(600ms);
    f.w->draw();
    auto b = f.w->bounds_of("tooltip");
    ASSERT_TRUE(b) << rem;
    sizes.push_back(b->size);
  }
  EXPECT_NEAR(sizes[1].width.value, sizes[0].width.value * 1.5f, 1.0f);
  EXPECT_NEAR(sizes[1].height.value, sizes[0].height.value * 1.5f, 1.0f);
}

TEST(Elements, AnchoredAroundABoxGoesToItsOtherSideWhereTheWindowEnds) {
  gui::Bounds<gui::Pixels> trigger;
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::div().size_full().child(
        gui::anchored().around(trigger, px(4)).child(gui::div().id("card").w(px(200)).h(px(100)))));
  });
  auto card = [&](gui::Bounds<gui::Pixels> t) {
    trigger = t;
    f.w->window().refresh();
    f.w->draw();
    return *f.w->bounds_of("card");
  };
  auto b = card({{px(50), px(50)}, {px(60), px(20)}});
  EXPECT_FLOAT_EQ(b.top().value, 74);
  EXPECT_FLOAT_EQ(b.left().value, 50);
  b = card({{px(1200), px(760)}, {px(60), px(20)}});  // the window's bottom right
  EXPECT_FLOAT_EQ(b.bottom().value, 756) << "above the trigger, clear of it";
  EXPECT_FLOAT_EQ(b.right().value, 1260) << "right-aligned with it";
  b = card({{px(10), px(40)}, {px(60), px(720)}});  // fits on neither side: slid inside
  EXPECT_FLOAT_EQ(b.bottom().value, 800);
}

TEST(Elements, AnimationProgressFollowsTheClock) {
  std::vector<float> seen;
  TreeFixture f([&](gui::Window&, auto&) {
    return gui::AnyElement(gui::with_animation("fade", gui::Animation(100ms), [&](float t) {
      seen.push_back(t);
      return gui::AnyElement(gui::div().id("faded").size(px(10)).opacity(t));
    }));
  });
  f.t.advance_clock(50ms);
  f.t.advance_clock(60ms);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_FLOAT_EQ(seen.front(), 0);
  EXPECT_FLOAT_EQ(seen.back(), 1);
  std::size_t n = seen.size();
  f.t.advance_clock(100ms);
  EXPECT_EQ(seen.size(), n) << "a finished animation asks for no more frames";
}

TEST(Elements, FilesDraggedInArriveAsExternalPaths) {
  std::vector<std::string> dropped;
  bool highlighted = false;
  TreeFixture f([&](gui::Window& w, auto&) {
    highlighted = w.active_drag<gui::ExternalPaths>() != nullptr;
    return gui::AnyElement(gui::div().id("target").size(px(100)).on_drop<gui::ExternalPaths>([&](const gui::ExternalPaths& p, gui::Window&, gui::App&) {
      for (auto& x : p.paths) dropped.push_back(x.string());
    }));
  });
  auto& w = f.w->window();
  w.dispatch_input(gui::FileDropEvent{gui::FileDropEvent::Phase::Entered, {px(50), px(50)}, {"/tmp/a.png"}});
  f.t.run_until_parked();
  EXPECT_TRUE(highlighted);
  w.dispatch_input(gui::FileDropEvent{gui::FileDropEvent::Phase::Dropped, {px(50), px(50)}, {"/tmp/a.png"}});
  f.t.run_until_parked();
  EXPECT_EQ(dropped, std::vector<std::string>{"/tmp/a.png"});
}

TEST(Elements, KeyboardActivationIsAClickOfCountOne) {
  gui::FocusHandle focus;
  std::vector<int> counts;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    if (!focus) focus = cx.focus_handle();
    return gui::AnyElement(gui::div().id("button").size(px(20)).track_focus(focus).on_click([&](const gui::ClickEvent& e, gui::Window&, gui::App&) {
      counts.push_back(e.click_count());
    }));
  });
  f.w->window().focus(focus);
  f.w->simulate_keystrokes("enter");
  f.w->simulate_click("button", gui::MouseButton::Left, 3);
  EXPECT_EQ(counts, (std::vector<int>{1, 3}));
}

// A right press is taken by a listener that acts on it (stops it, as an opened menu does); one whose
// listener found nothing to offer is a press on the page, which takes the focus out of a field.
TEST(Elements, ARightPressNobodyActedOnMovesTheFocusOutOfAField) {
  gui::FocusHandle field;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    if (!field) field = cx.focus_handle();
    auto idle = gui::div().id("idle").size(px(20)).on_mouse_down(gui::MouseButton::Right, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) {});
    auto menu = gui::div().id("menu").size(px(20)).on_mouse_down(gui::MouseButton::Right, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
      w.stop_propagation();
    });
    return gui::AnyElement(gui::div().flex_col().child(gui::div().id("field").size(px(20)).track_focus(field)).child(std::move(idle)).child(std::move(menu)));
  });
  auto& w = f.w->window();
  w.focus(field);
  f.w->simulate_click("menu", gui::MouseButton::Right);
  EXPECT_EQ(w.focused(), field.id());
  f.w->simulate_click("idle", gui::MouseButton::Right);
  EXPECT_NE(w.focused(), field.id());
}

TEST(Elements, TextInputGoesToTheFocusedHandlesInputHandler) {
  struct Field : gui::PlatformInputHandler {
    std::string text;
    std::optional<gui::Utf16Range> selected_text_range(bool*) override { return gui::Utf16Range{text.size(), text.size()}; }
    std::optional<gui::Utf16Range> marked_text_range() override { return std::nullopt; }
    std::optional<std::string> text_for_range(gui::Utf16Range) override { return text; }
    void replace_text_in_range(std::optional<gui::Utf16Range>, std::string_view t) override { text += t; }
    void replace_and_mark_text_in_range(std::optional<gui::Utf16Range>, std::string_view, std::optional<gui::Utf16Range>) override {}
    void unmark_text() override {}
    std::optional<gui::Bounds<gui::Pixels>> bounds_for_range(gui::Utf16Range) override { return std::nullopt; }
  };
  auto field = std::make_shared<Field>();
  auto other = std::make_shared<Field>();
  gui::FocusHandle focus, other_focus;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    if (!focus) focus = cx.focus_handle(), other_focus = cx.focus_handle();
    auto input = [&](const char* id, gui::FocusHandle& h, std::shared_ptr<Field> handler) {
      return gui::div().id(gui::SharedString(std::string(id))).key_context("Input").track_focus(h).size(px(20)).child(gui::canvas(
          {}, [&h, handler](gui::Bounds<gui::Pixels>, gui::Window& w, gui::App&) { w.register_input_handler(h.id(), handler); }));
    };
    return gui::AnyElement(gui::div().child(input("field", focus, field)).child(input("other", other_focus, other)));
  });
  f.w->simulate_keystrokes("h i");
  EXPECT_EQ(field->text, "");
  f.w->window().focus(focus);
  f.w->simulate_keystrokes("h i");
  f.w->simulate_input("é");
  EXPECT_EQ(field->text, "hié");
  auto& platform_window = *f.t.platform().windows[0];
  EXPECT_NE(platform_window.input_handler, nullptr);

  // Redrawing the same field keeps the input method running; moving to another field restarts
  // it, so a composition cannot carry over.
  f.w->window().refresh();
  f.w->draw();
  EXPECT_EQ(platform_window.input_method_stops, 0);
  f.w->window().focus(other_focus);
  f.w->draw();
  EXPECT_EQ(platform_window.input_method_stops, 1);
  EXPECT_NE(platform_window.input_handler, nullptr);
  f.w->simulate_input("x");
  EXPECT_EQ(other->text, "x");
  EXPECT_EQ(field->text, "hié");
}

TEST(Focus, TabOrderFollowsTheTreeAndTheTabIndex) {
  // Tree order a, b, c, d, editor; b comes last by its index, c is no stop.
  std::map<std::string, gui::FocusHandle> h;
  bool editor_takes_tab = true;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    for (const char* n : {"a", "b", "c", "d", "editor"})
      if (!h[n]) h[n] = cx.focus_handle();
    auto field = [&](const char* n) { return gui::div().id(gui::SharedString(std::string(n))).size(px(10)).track_focus(h[n]); };
    return gui::AnyElement(
        gui::div()
            .child(gui::div().child(field("a")).child(field("b").tab_index(1)))
            .child(field("c").tab_stop(false))
            .child(field("d"))
            .child(field("editor").on_action<gui::FocusNext>([&](const gui::FocusNext&, gui::Window& w, gui::App& cx) {
              if (!editor_takes_tab) cx.propagate();
              (void)w;
            })));
  });
  auto& w = f.w->window();
  f.w->draw();
  EXPECT_EQ(w.tab_order(), (std::vector<gui::FocusId>{h["a"].id(), h["d"].id(), h["editor"].id(), h["b"].id()}));

  auto name_of_focus = [&]() -> std::string {
    for (auto& [n, handle] : h)
      if (w.focused() == handle.id()) return n;
    return "none";
  };
  std::vector<std::string> visited;
  auto next = [&] {
    f.w->dispatch_action(gui::FocusNext{});
    visited.push_back(name_of_focus());
  };
  auto previous = [&] {
    f.w->dispatch_action(gui::FocusPrevious{});
    visited.push_back(name_of_focus());
  };
  next();      // nothing focused: the first stop
  next();      // d
  next();      // editor
  next();      // the editor keeps the tab for itself
  editor_takes_tab = false;
  next();      // b
  next();      // wraps to a
  previous();  // wraps back to b
  w.focus(h["c"]);
  next();      // from a handle that is no stop: the first stop after it in the tree
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "d", "editor", "editor", "b", "a", "b", "d"}));

  // Bound to keys like any action.
  std::vector<gui::KeyBinding> keys;
  keys.push_back(gui::KeyBinding::create("shift-tab", std::make_unique<gui::FocusPrevious>()).value());
  f.t.app().bind_keys(std::move(keys));
  f.w->simulate_keystrokes("shift-tab");
  EXPECT_EQ(name_of_focus(), "a");
}

// A focused control that goes away (a button hiding itself once pressed, its row removed or
// rebuilt with a handle of its own) leaves Tab where it was: the next stop after it, Shift+Tab
// the one before, not the first stop of the page around it.
TEST(Focus, TabGoesOnFromWhereAFocusNoLongerDrawnStood) {
  struct Case {
    const char* what;
    std::string focus;
    std::set<std::string> gone;  // with "rebuilt": drawn again under a handle of its own
    bool rebuilt;
    bool menu;  // the focus is in a menu while it goes, and given back when the menu closes
    const char* next;
    const char* previous;
  };
  const std::vector<Case> cases = {
      {"a button hides itself", "b", {"b"}, false, false, "c", "a"},
      {"its whole row goes", "b", {"b", "c"}, false, false, "d", "a"},
      {"its row is rebuilt", "b", {"b"}, true, false, "c", "a"},
      {"its menu removed its row", "b", {"b", "c"}, false, true, "d", "a"},
      {"the last stop goes: Tab wraps", "d", {"d"}, false, false, "a", "c"},
      {"the first stop goes: Shift+Tab wraps", "a", {"a"}, false, false, "b", "d"},
  };
  for (const Case& c : cases) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (forward ? ", Tab" : ", Shift+Tab"));
      std::map<std::string, gui::FocusHandle> h;
      bool gone = false;
      TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
        for (const char* n : {"page", "a", "b", "c", "d", "menu"})
          if (!h[n]) h[n] = cx.focus_handle();
        if (gone && c.rebuilt && !h.count("b2")) h["b2"] = cx.focus_handle();
        auto page = gui::div().id("page").key_context("Page").track_focus(h["page"]).tab_stop(false).flex_col();
        for (std::string n : {"a", "b", "c", "d"}) {
          if (gone && c.gone.count(n)) {
            if (!c.rebuilt) continue;
            n += "2";
          }
          page.child(gui::div().id(gui::SharedString(n)).size(px(10)).track_focus(h[n]));
        }
        auto root = gui::div().id("root").size_full().child(std::move(page));
        if (c.menu && !gone) root.child(gui::div().id("menu").size(px(10)).track_focus(h["menu"]));
        return gui::AnyElement(std::move(root));
      });
      auto& w = f.w->window();
      f.w->draw();
      w.focus(h[c.focus]);
      f.w->draw();
      if (c.menu) {
        w.focus(h["menu"]);
        f.w->draw();
      }
      gone = true;
      f.view.update(f.t.app(), [](Tree&, gui::Context<Tree>& cx) { cx.notify(); });
      f.w->draw();
      if (c.menu) w.focus(h[c.focus]);
      ASSERT_EQ(w.focused(), h[c.focus].id());
      // The page's keys still reach it.
      auto contexts = w.context_stack();
      ASSERT_FALSE(contexts.empty());
      EXPECT_TRUE(contexts.back().contains("Page"));
      if (forward) f.w->dispatch_action(gui::FocusNext{});
      else f.w->dispatch_action(gui::FocusPrevious{});
      EXPECT_EQ(w.focused(), h[forward ? c.next : c.previous].id());
    }
  }
}

GUI_ACTION(focus_test, FocusTestLeave);

// A focus whose element the last frame did not draw (a stage's Back button, gone with its stage)
// counts as none: keys reach the page around where it was, its contexts, bindings and listeners.
TEST(Focus, KeysOfAFocusNoLongerDrawnGoToItsNearestDrawnAncestor) {
  gui::FocusHandle page, back;
  bool show_back = true;
  std::vector<std::string> log;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    if (!page) page = cx.focus_handle(), back = cx.focus_handle();
    auto body = gui::div().id("page").key_context("Page").track_focus(page).size_full()
                    .on_action<FocusTestLeave>([&](const FocusTestLeave&, gui::Window&, gui::App&) { log.push_back("leave"); })
                    .on_key_down([&](const gui::KeyDownEvent& e, gui::Window&, gui::App&) { log.push_back("page " + e.keystroke.key); });
    if (show_back) body.child(gui::div().id("back").size(px(40)).track_focus(back));
    return gui::AnyElement(gui::div().id("root").key_context("Window").size_full().child(std::move(body)));
  });
  std::vector<gui::KeyBinding> keys;
  keys.push_back(gui::KeyBinding::create("escape", std::make_unique<FocusTestLeave>(), "Page").value());
  f.t.app().bind_keys(std::move(keys));
  auto& w = f.w->window();
  f.w->draw();
  w.focus(back);
  f.w->draw();
  show_back = false;  // Back went with its stage; the focus stays on its handle
  f.view.update(f.t.app(), [](Tree&, gui::Context<Tree>& c) { c.notify(); });
  f.w->draw();
  ASSERT_EQ(w.focused(), back.id());
  auto contexts = w.context_stack();
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_TRUE(contexts[0].contains("Window"));
  EXPECT_TRUE(contexts[1].contains("Page"));
  f.w->simulate_keystrokes("enter");
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(log, (std::vector<std::string>{"page enter", "leave"}));
  // With nothing focused at all, keys reach the elements that hold the whole window.
  w.blur();
  f.w->simulate_keystrokes("escape");
  EXPECT_EQ(log.back(), "leave");
  EXPECT_EQ(log.size(), 3u);
}

// A control the keys focus (Tab, or a key's own handler) is scrolled into view inside its
// nearest scroll container, the least that shows it whole with its ring; a focus set otherwise (a click, the
// program) scrolls nothing.
TEST(Focus, AControlTheKeysFocusIsScrolledIntoView) {
  std::vector<gui::FocusHandle> rows;
  TreeFixture f([&](gui::Window&, gui::Context<Tree>& cx) {
    while (rows.size() < 10) rows.push_back(cx.focus_handle());
    auto list = gui::div();
    list.id("scroll").h(px(100)).w(px(200)).flex().flex_col().overflow_y_scroll();
    for (std::size_t i = 0; i < rows.size(); ++i)
      list.child(gui::div().id(gui::SharedString("row-" + std::to_string(i))).flex_none().h(px(40)).track_focus(rows[i]));
    return gui::AnyElement(gui::div().p(px(20)).child(std::move(list)).on_key_down([&](const gui::KeyDownEvent& e, gui::Window& w, gui::App&) {
      if (e.keystroke.key == "end") w.focus(rows.back());
    }));
  });
  std::vector<gui::KeyBinding> keys;
  keys.push_back(gui::KeyBinding::create("tab", std::make_unique<gui::FocusNext>()).value());
  keys.push_back(gui::KeyBinding::create("shift-tab", std::make_unique<gui::FocusPrevious>()).value());
  f.t.app().bind_keys(std::move(keys));
  f.w->draw();
  auto in_view = [&](std::size_t i) {
    f.w->draw();
    auto row = *f.w->bounds_of("row-" + std::to_string(i)), view = *f.w->bounds_of("scroll");
    return row.top() >= view.top() && row.bottom() <= view.bottom();
  };
  for (int i = 0; i < 4; ++i) f.w->simulate_keystrokes("tab");
  ASSERT_EQ(f.w->window().focused(), rows[3].id());
  EXPECT_TRUE(in_view(3)) << "Tab to a row below the fold";
  EXPECT_FLOAT_EQ(f.w->bounds_of("row-3")->bottom().value, f.w->bounds_of("scroll")->bottom().value - 4)
      << "the least move that shows it and a quarter rem around it, where its focus ring stands";
  f.w->simulate_keystrokes("shift-tab shift-tab shift-tab");
  EXPECT_TRUE(in_view(0)) << "and back above it";
  f.w->simulate_keystrokes("end");
  EXPECT_TRUE(in_view(9)) << "a key's own handler";
  f.w->simulate_keystrokes("shift-tab");
  const float before = f.w->bounds_of("row-0")->top().value;
  f.w->window().focus(rows[3]);
  f.w->draw();
  EXPECT_FLOAT_EQ(f.w->bounds_of("row-0")->top().value, before);
}

TEST(Windows, AppearanceChangesReachObservers) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto view = app.new_entity<Tree>([](auto&) { return Tree{[](gui::Window&, auto&) { return gui::AnyElement(gui::div()); }}; });
  auto window = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); });

  int changes = 0;
  auto sub = app.observe_appearance([&](gui::App&) { ++changes; });
  t.platform().windows[0]->callbacks.on_appearance_change(gui::Appearance::Light);
  t.platform().windows[0]->callbacks.on_appearance_change(gui::Appearance::Light);
  EXPECT_EQ(app.appearance(), gui::Appearance::Light);
  EXPECT_EQ(changes, 1);

  // A change while no window is open (a tray-only program) is picked up by the next window.
  app.close_window(window.id());
  t.run_until_parked();
  ASSERT_TRUE(t.platform().windows.empty());
  t.platform().simulate_appearance_change(gui::Appearance::Dark);
  EXPECT_EQ(app.appearance(), gui::Appearance::Light);
  (void)t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); });
  EXPECT_EQ(app.appearance(), gui::Appearance::Dark);
  EXPECT_EQ(changes, 2);
}

TEST(Windows, FocusAndActivationObserversAndModifierListeners) {
  gui::TestApp t;
  gui::App& app = t.app();
  struct V {
    gui::FocusHandle outer, inner;
    std::vector<bool>* ctrl;
    gui::AnyElement render(gui::Window&, gui::Context<V>&) {
      return gui::div().id("outer").size_full().track_focus(outer)
          .on_modifiers_changed([this](const gui::ModifiersChangedEvent& e, gui::Window&, gui::App&) { ctrl->push_back(e.modifiers.control); })
          .child(gui::div().id("inner").size(px(10)).track_focus(inner));
    }
  };
  std::vector<bool> ctrl;
  auto v = app.new_entity<V>([&](gui::Context<V>& cx) { return V{cx.focus_handle(), cx.focus_handle(), &ctrl}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(v); });
  auto& win = w.window();
  gui::FocusId outer = v.read(app).outer.id(), inner = v.read(app).inner.id();

  std::vector<gui::Window::FocusChange> changes;
  auto focus_sub = win.observe_focus([&](const gui::Window::FocusChange& c, gui::Window&, gui::App&) { changes.push_back(c); });
  app.update([&](gui::App&) { win.focus(v.read(app).inner); });
  app.update([&](gui::App&) { win.focus(v.read(app).outer); });
  app.update([&](gui::App&) { win.focus(v.read(app).outer); });  // already focused: no change
  t.run_until_parked();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].previous, std::vector<gui::FocusId>{});
  EXPECT_EQ(changes[0].current, (std::vector<gui::FocusId>{outer, inner}));
  EXPECT_EQ(changes[1].previous, (std::vector<gui::FocusId>{outer, inner}));
  EXPECT_EQ(changes[1].current, std::vector<gui::FocusId>{outer});
  focus_sub.reset();
  app.update([&](gui::App&) { win.blur(); });
  t.run_until_parked();
  EXPECT_EQ(changes.size(), 2u);

  int activations = 0;
  auto active_sub = win.observe_activation([&](gui::Window& w, gui::App&) { activations += w.is_active() ? 1 : 10; });
  auto& platform = *t.platform().windows[0];
  platform.callbacks.on_active_change(false);
  platform.callbacks.on_active_change(false);
  platform.callbacks.on_active_change(true);
  t.run_until_parked();
  EXPECT_EQ(activations, 11);

  // Modifier changes reach their listeners wherever the pointer is.
  win.dispatch_input(gui::ModifiersChangedEvent{gui::Modifiers{.control = true}});
  win.dispatch_input(gui::ModifiersChangedEvent{gui::Modifiers{}});
  EXPECT_EQ(ctrl, (std::vector<bool>{true, false}));
  EXPECT_FALSE(win.modifiers().control);
}

TEST(Windows, OpenReplaceListActivateClose) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto a = app.new_entity<Tree>([](auto&) { return Tree{[](gui::Window&, auto&) { return gui::AnyElement(gui::div().id("a")); }}; });
  auto b = app.new_entity<Tree>([](auto&) { return Tree{[](gui::Window&, auto&) { return gui::AnyElement(gui::div().id("b")); }}; });
  auto w1 = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(a); });
  auto w2 = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(a); });
  EXPECT_EQ(app.windows().size(), 2u);
  EXPECT_EQ(app.active_window(), w2.id());
  w1.window().activate();
  EXPECT_EQ(app.active_window(), w1.id());
  EXPECT_TRUE(w1.bounds_of("a"));
  w1.window().replace_root(gui::AnyView(b));
  EXPECT_TRUE(w1.bounds_of("b"));
  EXPECT_FALSE(w1.bounds_of("a"));
  // A notify redraws the windows that show the entity, and only those.
  int frames = w2.window().frame_count();
  b.update(app, [](Tree&, gui::Context<Tree>& cx) { cx.notify(); });
  t.run_until_parked();
  EXPECT_EQ(w2.window().frame_count(), frames);
  a.update(app, [](Tree&, gui::Context<Tree>& cx) { cx.notify(); });
  t.run_until_parked();
  EXPECT_EQ(w2.window().frame_count(), frames + 1);
  app.close_window(w1.id());
  EXPECT_EQ(app.windows(), std::vector<gui::WindowId>{w2.id()});
  EXPECT_FALSE(app.active_window());
}

}  // namespace

namespace {

TEST(Colors, HslaAndRgbaRoundTrip) {
  struct Case {
    uint32_t hex;
    float r, g, b;
  } cases[] = {{0xff0000, 1, 0, 0}, {0x00ff00, 0, 1, 0}, {0x3388ff, 0.2f, 0.5333f, 1}, {0x808080, 0.502f, 0.502f, 0.502f}};
  for (auto& c : cases) {
    gui::Rgba x = gui::rgb(c.hex).to_rgba();
    EXPECT_NEAR(x.r, c.r, 0.002f) << std::hex << c.hex;
    EXPECT_NEAR(x.g, c.g, 0.002f) << std::hex << c.hex;
    EXPECT_NEAR(x.b, c.b, 0.002f) << std::hex << c.hex;
    EXPECT_FLOAT_EQ(x.a, 1);
  }
  EXPECT_NEAR(gui::rgba(0xffffff80).a, 0.502f, 0.002f);
  EXPECT_NEAR(gui::black().blend(gui::white().opacity(0.5f)).l, 0.5f, 0.01f);
}

TEST(Elements, CaptureBubbleStopPropagationHoverAndFrameCallbacks) {
  std::vector<std::string> log;
  TreeFixture f([&](gui::Window&, auto&) {
    auto rec = [&](std::string s) { return [&log, s](const gui::MouseDownEvent&, gui::Window&, gui::App&) { log.push_back(s); }; };
    return gui::AnyElement(gui::div().id("outer").size(px(100))
        .capture_mouse_down(gui::MouseButton::Left, rec("outer capture"))
        .on_mouse_down(gui::MouseButton::Left, rec("outer bubble"))
        .on_mouse_up(gui::MouseButton::Left, [&](const gui::MouseUpEvent&, gui::Window& w, gui::App&) {
          log.push_back("outer up");
          w.stop_propagation();
        })
        .child(gui::div().id("inner").size(px(50))
                   .on_mouse_up_out(gui::MouseButton::Left, [&](const gui::MouseUpEvent&, gui::Window&, gui::App&) {
                     log.push_back("inner up out");
                   })
                   .on_hover([&](const bool& h, gui::Window&, gui::App&) { log.push_back(h ? "enter" : "leave"); })
                   .capture_mouse_down(gui::MouseButton::Left, rec("inner capture"))
                   .on_mouse_down(gui::MouseButton::Left, [&](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
                     log.push_back("inner bubble");
                     w.stop_propagation();
                   }))
        .child(gui::svg("icons/x.svg").size(px(12))));
  });
  f.w->simulate_mouse_move({px(10), px(10)});
  f.w->simulate_mouse_down({px(10), px(10)});
  f.w->simulate_mouse_move({px(80), px(80)});
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "outer capture", "inner capture", "inner bubble", "leave"}));
  // A release away from the element reaches its up-out listener before anything can stop it;
  // other buttons, and a release over the element, do not.
  log.clear();
  f.w->simulate_mouse_up({px(80), px(80)});
  f.w->simulate_mouse_up({px(80), px(80)}, gui::MouseButton::Right);
  f.w->simulate_mouse_move({px(10), px(10)});
  f.w->simulate_mouse_up({px(10), px(10)});
  EXPECT_EQ(log, (std::vector<std::string>{"inner up out", "outer up", "enter", "outer up"}));
  log.clear();

  // The icon is a tinted monochrome sprite of its asset path.
  bool svg = false;
  for (auto& s : f.w->scene().monochrome_sprites())
    if (auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path == "icons/x.svg") svg = k->size.width == 12;
  EXPECT_TRUE(svg);

  std::vector<std::string> order;
  auto& w = f.w->window();
  w.on_next_frame([&](gui::Window&, gui::App&) { order.push_back("next"); });
  w.after_frame([&](gui::Window&, gui::App&) { order.push_back("after"); });
  f.t.run_until_parked();
  EXPECT_EQ(order, (std::vector<std::string>{"next", "after"}));
}

}  // namespace

namespace {

TEST(Elements, AnonymousSiblingsHoverApartAndAPressOutlivesARedraw) {
  int clicks = 0;
  TreeFixture f([&](gui::Window&, auto&) {
    auto row = gui::div().flex();
    for (int i = 0; i < 3; ++i)
      row.child(gui::div().size(px(20)).hover([](gui::StyleRefinement& s) { s.bg(gui::rgb(0xff0000)); }));
    row.child(gui::div().id("button").size(px(20)).on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++clicks; }));
    return gui::AnyElement(std::move(row));
  });
  f.w->simulate_mouse_move({px(25), px(5)});
  int red = 0;
  for (auto& q : f.w->scene().quads()) red += q.background.solid.r > 0.9f;
  EXPECT_EQ(red, 1);
  auto at = f.w->center_of("button");
  f.w->simulate_mouse_down(at);
  f.w->window().refresh();
  f.w->draw();
  f.w->simulate_mouse_up(at);
  EXPECT_EQ(clicks, 1);
}

}  // namespace

namespace {

std::vector<const gui::MonochromeSprite*> glyphs_in(const gui::Scene& s, gui::Bounds<gui::Pixels> b) {
  std::vector<const gui::MonochromeSprite*> out;
  for (auto& g : s.monochrome_sprites())
    if (std::holds_alternative<gui::RenderGlyphParams>(g.source) && g.bounds.origin.x >= b.left().value &&
        g.bounds.origin.x < b.right().value && g.bounds.origin.y >= b.top().value - 1 && g.bounds.origin.y < b.bottom().value)
      out.push_back(&g);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->bounds.origin.x < b->bounds.origin.x; });
  return out;
}

TEST(Text, StyledRunsInteractiveRangesAndEllipsis) {
  std::vector<std::size_t> clicked;
  gui::Hsla red = gui::rgb(0xff0000), blue = gui::rgb(0x0000ff);
  TreeFixture f([&](gui::Window&, auto&) {
    gui::TextRun a, b;
    a.len = 5, a.color = red;
    b.len = 6, b.color = blue, b.background = gui::rgb(0x00ff00);
    return gui::AnyElement(gui::div().flex().flex_col().text_size(px(12)).text_color(gui::black())
        .child(gui::div().id("styled").child(gui::interactive_text("links", "hello world!", {a, b}).on_click({{0, 5}, {6, 11}}, [&](std::size_t r, gui::Window&, gui::App&) {
          clicked.push_back(r);
        })))
        .child(gui::div().id("cut").w(px(60)).truncate().child("abcdefghijklmnop")));
  });
  auto links = *f.w->bounds_of("links");
  auto g = glyphs_in(f.w->scene(), links);
  ASSERT_EQ(g.size(), 11u);  // the space has no pixels
  EXPECT_EQ(g[0]->color, red.to_rgba());
  EXPECT_EQ(g[5]->color, blue.to_rgba());
  EXPECT_EQ(g[10]->color, gui::black().to_rgba());
  EXPECT_TRUE(f.w->scene().has_quad_with_background(gui::rgb(0x00ff00)));
  // Six pixels a character: "hello" is 0..30, "world" 36..66.
  f.w->simulate_click_at({links.left() + px(40), links.top() + px(5)});
  f.w->simulate_click_at({links.left() + px(3), links.top() + px(5)});
  f.w->simulate_click_at({links.left() + px(32), links.top() + px(5)});  // the space
  EXPECT_EQ(clicked, (std::vector<std::size_t>{1, 0}));
  // Nine characters and the ellipsis fill the 60 pixels.
  auto cut = glyphs_in(f.w->scene(), *f.w->bounds_of("cut"));
  ASSERT_EQ(cut.size(), 10u);
  EXPECT_FLOAT_EQ(cut.back()->bounds.origin.x, f.w->bounds_of("cut")->left().value + 54);
}

// A label whose own box did not shrink (a row wider than the column that clips it) still ends in
// "…" where it is cut; a text without the ellipsis style is only clipped.
TEST(Text, AnEllipsisWhereAClippingParentCutsTheLabel) {
  TreeFixture f([&](gui::Window&, auto&) {
    auto row = [](const char* id, bool ellipsis) {
      auto label = gui::div().id(gui::SharedString(std::string(id))).overflow_hidden().whitespace_nowrap();
      if (ellipsis) label.text_ellipsis();
      return gui::div().flex().flex_none().w(px(120)).child(std::move(label.child("abcdefghijklmnopqrst")));
    };
    return gui::AnyElement(gui::div().flex().flex_col().text_size(px(12)).text_color(gui::black())
        .child(gui::div().id("column").w(px(60)).overflow_hidden().flex().flex_col()
                   .child(row("cut", true)).child(row("plain", false))));
  });
  auto column = *f.w->bounds_of("column");
  auto cut = glyphs_in(f.w->scene(), *f.w->bounds_of("cut"));
  ASSERT_EQ(cut.size(), 10u);  // nine characters and the ellipsis fill the column's 60 pixels
  // The tenth letter, "j", gives way to the ellipsis, which ends at the column's edge.
  auto glyph = [](const gui::MonochromeSprite* g) { return std::get<gui::RenderGlyphParams>(g->source).glyph; };
  EXPECT_NE(glyph(cut.back()), gui::GlyphId('j'));
  EXPECT_EQ(glyph(cut[8]), gui::GlyphId('i'));
  EXPECT_LE(cut.back()->bounds.origin.x, column.right().value - 6);
  // Without the ellipsis style the tenth letter shows, cut by the column.
  auto plain = glyphs_in(f.w->scene(), *f.w->bounds_of("plain"));
  ASSERT_EQ(plain.size(), 10u);
  EXPECT_EQ(glyph(plain.back()), gui::GlyphId('j'));
}

}  // namespace

namespace {

TEST(Windows, IdleWindowsDrawNothingAndChangesDuringAFrameRedrawOnce) {
  gui::TestApp t;
  gui::App& app = t.app();
  struct Probe {
    gui::Pixels seen;
    gui::AnyElement render(gui::Window&, gui::Context<Probe>& cx) {
      auto self = cx.weak_entity();
      return gui::AnyElement(gui::div().w(px(40)).h(px(10)).child(gui::probe([self](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& cx) {
        self.update(cx, [&](Probe& me, gui::Context<Probe>& cx) {
          if (me.seen != b.size.width) me.seen = b.size.width, cx.notify();
        });
      }).size_full()));
    }
  };
  auto view = app.new_entity<Probe>([](auto&) { return Probe{}; });
  auto w = t.open_window([&](gui::Window&, gui::App&) { return gui::AnyView(view); });
  t.run_until_parked();
  EXPECT_FLOAT_EQ(view.read(app).seen.value, 40);
  auto frames = w.window().frame_count();
  EXPECT_EQ(frames, 2u) << "the probe's notify drew one more frame";
  t.advance_clock(std::chrono::seconds(5));
  EXPECT_EQ(w.window().frame_count(), frames);
  EXPECT_FALSE(w.window().is_dirty());
}

}  // namespace
