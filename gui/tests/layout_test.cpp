#include <gtest/gtest.h>

#include "gui/test_platform.h"

namespace {
using gui::px;

// A view whose render is a function, for laying out element trees.
struct Tree {
  std::function<gui::AnyElement()> build;
  gui::AnyElement render(gui::Window&, gui::Context<Tree>&) { return build(); }
};

struct Layout {
  gui::TestApp t;
  std::optional<gui::TestWindow> w;
  explicit Layout(std::function<gui::AnyElement()> build) {
    auto view = t.app().new_entity<Tree>([&](auto&) { return Tree{std::move(build)}; });
    w.emplace(t.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); }));
  }
  gui::Bounds<gui::Pixels> b(std::string_view id) {
    auto r = w->bounds_of(id);
    EXPECT_TRUE(r) << id;
    return r.value_or(gui::Bounds<gui::Pixels>{});
  }
};

#define EXPECT_BOUNDS(l, id, X, Y, W, H)                                \
  do {                                                                  \
    auto bb = (l).b(id);                                                \
    EXPECT_FLOAT_EQ(bb.origin.x.value, X) << id << " x";                \
    EXPECT_FLOAT_EQ(bb.origin.y.value, Y) << id << " y";                \
    EXPECT_FLOAT_EQ(bb.size.width.value, W) << id << " width";          \
    EXPECT_FLOAT_EQ(bb.size.height.value, H) << id << " height";        \
  } while (0)

gui::Div box(gui::SharedString id) { return gui::div().id(std::move(id)); }

TEST(Flexbox, GrowFillsTheRestAndItemsStretch) {
  Layout l([] {
    return box("root").flex().w(px(300)).h(px(40)).child(box("a").w(px(50))).child(box("b").flex_1()).child(box("c").w(px(50)));
  });
  EXPECT_BOUNDS(l, "a", 0, 0, 50, 40);
  EXPECT_BOUNDS(l, "b", 50, 0, 200, 40);
  EXPECT_BOUNDS(l, "c", 250, 0, 50, 40);
}

TEST(Flexbox, JustifyAlignGapPaddingBorderMargins) {
  Layout l([] {
    return box("root").flex().w(px(300)).h(px(100)).p(px(10)).border(px(2)).gap(px(5)).justify_between().items_center()
        .child(box("a").size(px(20)))
        .child(box("b").size(px(20)).mt(px(10)))
        .child(box("c").size(px(20)).mr(px(-8)));
  });
  // Content box: x 12..288, y 12..88.
  EXPECT_BOUNDS(l, "a", 12, 40, 20, 20);
  EXPECT_BOUNDS(l, "b", 144, 45, 20, 20);  // free space 276 - 52 - 10 = 214, half between each
  EXPECT_BOUNDS(l, "c", 288 - 20 + 8, 40, 20, 20);
}

TEST(Flexbox, AutoMarginsCentreAndPushApart) {
  Layout l([] {
    return box("root").flex().flex_col().w(px(200)).h(px(100))
        .child(box("a").w(px(50)).h(px(10)).mx_auto())
        .child(box("b").w(px(50)).h(px(10)).ml(gui::auto_length()).mt(gui::auto_length()));
  });
  EXPECT_BOUNDS(l, "a", 75, 0, 50, 10);
  EXPECT_BOUNDS(l, "b", 150, 90, 50, 10);
}

TEST(Flexbox, ShrinkMinMaxAndBasis) {
  Layout l([] {
    return box("root").flex().w(px(300)).h(px(10))
        .child(box("a").w(px(200)))
        .child(box("b").w(px(200)).min_w(px(180)))
        .child(box("c").flex_basis(px(100)).flex_grow(1).max_w(px(120)).flex_shrink_0());
  });
  // Too wide by 200: c does not shrink, b stops at its minimum, a takes the rest.
  EXPECT_BOUNDS(l, "a", 0, 0, 20, 10);
  EXPECT_BOUNDS(l, "b", 20, 0, 180, 10);
  EXPECT_BOUNDS(l, "c", 200, 0, 100, 10);
}

TEST(Flexbox, WrapLinesAndAlignContent) {
  Layout l([] {
    auto root = box("root").flex().flex_wrap().w(px(250)).h(px(100)).gap_x(px(10)).content_between();
    for (std::string id : {"i0", "i1", "i2", "i3", "i4"}) root.child(box(id).w(px(100)).h(px(20)));
    return root;
  });
  EXPECT_BOUNDS(l, "i0", 0, 0, 100, 20);
  EXPECT_BOUNDS(l, "i1", 110, 0, 100, 20);
  EXPECT_BOUNDS(l, "i2", 0, 40, 100, 20);
  EXPECT_BOUNDS(l, "i4", 0, 80, 100, 20);
}

TEST(Flexbox, AbsoluteInsetsPercentagesAndAspectRatio) {
  Layout l([] {
    return box("root").relative_().flex().w(px(224)).h(px(28))
        .child(box("pct").w(gui::relative(0.5f)).h_full())
        .child(box("close").absolute().top(px(0)).bottom(px(0)).right(px(4)).w(px(20))
                   .child(box("fade").absolute().top(px(0)).bottom(px(0)).left(px(-16)).w(px(16))))
        .child(box("square").w(px(10)).aspect_ratio(2).self_start());
  });
  EXPECT_BOUNDS(l, "pct", 0, 0, 112, 28);
  EXPECT_BOUNDS(l, "close", 200, 0, 20, 28);
  EXPECT_BOUNDS(l, "fade", 184, 0, 16, 28);
  EXPECT_BOUNDS(l, "square", 112, 0, 10, 5);
}

TEST(Flexbox, TextIsMeasuredWrappedAndTruncated) {
  // The test text system gives 6 px per character at 12 px.
  Layout l([] {
    return box("root").flex().flex_col().w(px(60)).text_size(px(12)).line_height(px(16))
        .child(box("one").child("hello"))
        .child(box("wrapped").child("hello world again"))
        .child(box("cut").truncate().child("hello world again"))
        .child(box("row").flex().child(box("label").min_w_0().truncate().child("a rather long label")).child(box("icon").w(px(10)).flex_none()));
  });
  EXPECT_BOUNDS(l, "one", 0, 0, 60, 16);
  EXPECT_FLOAT_EQ(l.b("wrapped").size.height.value, 48);  // three lines of at most ten characters
  EXPECT_FLOAT_EQ(l.b("cut").size.height.value, 16);
  EXPECT_FLOAT_EQ(l.b("label").size.width.value, 50);
  EXPECT_BOUNDS(l, "icon", 50, 80, 10, 16);
}

// Flex arithmetic gives a text its own width back less a rounding error; measured as wrapped, the
// text's box would be a line taller than the one line prepaint draws, and centring would lift it.
TEST(Flexbox, TextGivenItsWidthLessARoundingErrorStaysOneLine) {
  Layout l([] {
    return box("root").flex().items_center().h(px(24)).w(px(65.999f)).text_size(px(12)).line_height(px(16))
        .child(box("label").child("hello there"));
  });
  EXPECT_BOUNDS(l, "label", 0, 4, 65.999f, 16);
}

TEST(Flexbox, ReversedDirectionsAndNone) {
  Layout l([] {
    return box("root").flex().flex_row_reverse().w(px(100)).h(px(10))
        .child(box("a").w(px(10)))
        .child(box("gone").w(px(10)).hidden())
        .child(box("b").w(px(20)));
  });
  EXPECT_BOUNDS(l, "a", 90, 0, 10, 10);
  EXPECT_BOUNDS(l, "b", 70, 0, 20, 10);
}

TEST(Scene, PaintsQuadsBordersGradientsAndClips) {
  Layout l([] {
    return box("root").flex().size(px(100)).bg(gui::rgb(0x102030)).border(px(1)).border_color(gui::rgb(0xff0000)).rounded(px(6))
        .overflow_hidden()
        .child(box("grad").absolute().left(px(80)).w(px(50)).h(px(10)).bg(gui::linear_gradient(90, gui::transparent(), gui::rgb(0x00ff00))));
  });
  const gui::Scene& s = l.w->scene();
  ASSERT_EQ(s.quads().size(), 2u);
  EXPECT_TRUE(s.has_quad_with_background(gui::rgb(0x102030)));
  EXPECT_FLOAT_EQ(s.quads()[0].corner_radii.top_left, 6);
  EXPECT_FLOAT_EQ(s.quads()[0].border_widths.left, 1);
  const gui::Quad& g = s.quads()[1];
  EXPECT_EQ(g.background.kind, gui::Background::Kind::LinearGradient);
  EXPECT_FLOAT_EQ(g.content_mask.bounds.right(), 100);  // clipped by the parent
  EXPECT_GE(g.order, s.quads()[0].order);  // drawn after the parent (same order: later in its batch)
  auto batches = s.batches();
  ASSERT_FALSE(batches.empty());
}

}  // namespace

TEST(Flexbox, EmptyBoxesAndDeepPositionsAreInWindowCoordinates) {
  Layout l([] {
    return box("root").flex().flex_col().w(px(200)).h(px(100)).p(px(10))
        .child(box("row").flex().items_start().pl(px(5)).h(px(40)).gap(px(3))
                   .child(box("empty").p(px(2)).border(px(1)))                  // only its box: 6 x 6
                   .child(box("floor").min_w(px(9)).min_h(px(7)).p(px(1)))     // its minimum wins
                   .child(box("gone").hidden().child(box("under-gone").w(px(5))))
                   .child(box("holder").relative_().w(px(50)).h(px(30))
                              .child(box("pinned").absolute().right(px(2)).bottom(px(3)).size(px(8))
                                         .child(box("in-pinned").ml(px(1)).size(px(4))))));
  });
  EXPECT_BOUNDS(l, "row", 10, 10, 180, 40);
  EXPECT_BOUNDS(l, "empty", 15, 10, 6, 6);
  EXPECT_BOUNDS(l, "floor", 24, 10, 9, 7);
  // A hidden box and what it holds sit at their parent's origin with no size.
  EXPECT_BOUNDS(l, "gone", 10, 10, 0, 0);
  EXPECT_BOUNDS(l, "under-gone", 10, 10, 0, 0);
  EXPECT_BOUNDS(l, "holder", 36, 10, 50, 30);
  EXPECT_BOUNDS(l, "pinned", 76, 29, 8, 8);
  EXPECT_BOUNDS(l, "in-pinned", 77, 29, 4, 4);
}

TEST(Flexbox, ExactFitStillHonoursContentMinimums) {
  // The test text system gives 6 px per character at 12 px.
  Layout l([] {
    return box("root").flex().flex_col().w(px(60)).text_size(px(12)).line_height(px(16))
        // Bases fill the row exactly: the unbreakable label still needs its 30 px.
        .child(box("tight").flex()
                   .child(box("label").flex_1().whitespace_nowrap().child("hello"))
                   .child(box("fixed").w(px(60)).h(px(4))))
        // Two words that fit exactly keep their widths.
        .child(box("words").flex().child(box("w1").child("hello")).child(box("w2").child("world")));
  });
  EXPECT_BOUNDS(l, "label", 0, 0, 30, 16);
  EXPECT_BOUNDS(l, "fixed", 30, 0, 30, 4);
  EXPECT_BOUNDS(l, "w1", 0, 16, 30, 16);
  EXPECT_BOUNDS(l, "w2", 30, 16, 30, 16);
}

// A scroll container's items keep the height their content needs: a card whose height depends on
// its width (squares across a row) is measured at the width it is stretched to, not squeezed into
// the viewport, and what overflows is scrolled to.
TEST(Flexbox, ScrollingColumnKeepsItsItemsContentHeights) {
  Layout l([] {
    return box("root").flex().flex_col().w(px(200)).h(px(100)).overflow_y_scroll()
        .child(box("block").flex_none().h(px(300)))
        .child(box("card").flex().flex_col().p(px(4))
                   .child(box("text").h(px(40)))
                   .child(box("squares").flex().gap(px(4))
                              .child(box("s1").flex_1().aspect_ratio(1))
                              .child(box("s2").flex_1().aspect_ratio(1))));
  });
  EXPECT_BOUNDS(l, "card", 0, 300, 200, 142);
  EXPECT_BOUNDS(l, "s2", 102, 344, 94, 94);
  // The content runs past the viewport, so the wheel brings the card's end into view.
  l.w->simulate_scroll("root", gui::ScrollDelta::of_pixels(px(0), px(-1000)));
  EXPECT_FLOAT_EQ(l.b("card").bottom().value, 100);
}

// A wrapping row asks a narrow parent for its widest item, not for the sum of its items: the
// column holding it (shrunk no further than its content allows) keeps the parent's width, and the
// item that does not fit goes onto the next line, at the right by its auto margin.
TEST(Flexbox, WrappingRowInANarrowParentAsksOnlyForItsWidestItem) {
  Layout l([] {
    return box("root").flex().w(px(150)).h(px(60))
        .child(box("column").flex().flex_col()
                   .child(box("row").flex().flex_wrap().items_center().justify_between().gap(px(8))
                              .child(box("left").flex().child(box("l1").flex_none().w(px(100)).h(px(10))))
                              .child(box("right").flex().flex_none().ml(gui::auto_length()).child(box("r1").w(px(90)).h(px(10))))));
  });
  EXPECT_BOUNDS(l, "column", 0, 0, 150, 60);
  EXPECT_BOUNDS(l, "row", 0, 0, 150, 28);
  EXPECT_BOUNDS(l, "left", 0, 0, 100, 10);
  EXPECT_BOUNDS(l, "right", 60, 18, 90, 10);
}
