// Laying out a tree again after a change gives what laying it out afresh gives, to the bit,
// whatever parts of last frame's result the engine reuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "gui/layout.h"
#include "gui/lists.h"
#include "gui/test_platform.h"

namespace {
using gui::px;

// Plain data that can be laid out in any number of engines. Copies are deep, since the children
// are held by value, so a changed copy leaves the first tree as it was.
struct NodeDesc {
  gui::Style style;
  int chars = -1;  // a text-like leaf of this many characters; -1: a box
  bool styled_leaf = false;
  std::vector<NodeDesc> kids;
};

// Text of `chars` characters, 6 px each, in words of 5: wraps to the width it is given.
gui::MeasureFn text_measure(int chars) {
  // A known width is preferred to the available one, and with neither the text stays on one line.
  // For 17 characters in 50 px: w is 102, per_line is 30, and ceil(3.4) gives 4 lines, so the size
  // is 30 by 64. The minimum of 30 also keeps the division from meeting zero when the width is
  // below one word.
  return [chars](gui::OptionalSize known, gui::OptionalSize avail) {
    float w = 6.0f * static_cast<float>(chars);
    float lines = 1;
    auto at = known.width ? known.width : avail.width;
    if (at && w > at->value) {
      float per_line = std::max(30.0f, std::floor(at->value / 30.0f) * 30.0f);
      lines = std::ceil(w / per_line);
      w = std::min(w, per_line);
    }
    return gui::Size<gui::Pixels>{known.width.value_or(px(w)), px(16 * lines)};
  };
}

// Children are requested before their parent, so the root gets the highest id and the same
// description gives the same ids in two empty engines. The comparisons rely on both.
gui::LayoutId build(gui::LayoutEngine& e, const NodeDesc& d) {
  if (d.chars >= 0) {
    // The measured size depends on the character count and the sizes passed in, so the count is
    // enough to tell two texts apart. Adding one keeps the key of an empty text from being zero.
    auto key = static_cast<uint64_t>(d.chars) + 1;
    return d.styled_leaf ? e.request_measured_layout(d.style, px(16), text_measure(d.chars), key)
                         : e.request_measured_leaf(text_measure(d.chars), key);
  }
  std::vector<gui::LayoutId> ids;
  for (const auto& k : d.kids) ids.push_back(build(e, k));
  return e.request_layout(d.style, px(16), ids);
}

// All choices are drawn from one generator, so a seed fixes the whole run. Adding, dropping or
// reordering a draw changes everything generated after it, for every seed.
struct Gen {
  std::mt19937 rng;
  // Gives 0 to n - 1. n must be at least 1, because the distribution needs a range that is not
  // empty.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  // Without allow_relative the draw stops before the default case, so no fraction of the parent
  // can come out. Fractions run from 0 to 1 in quarters.
  gui::Length length(bool allow_relative = true) {
    switch (pick(allow_relative ? 4 : 3)) {
      case 0: return gui::Length();
      case 1: return px(static_cast<float>(pick(12) * 10));
      case 2: return gui::Length(gui::Rems{static_cast<float>(pick(4))});
      default: return gui::relative(static_cast<float>(pick(5)) / 4);
    }
  }
  // Fields behind a chance keep their old value when the draw fails, so restyling a node again
  // piles new settings on earlier ones. An absolute position or a Display::None set once is not
  // undone here.
  void restyle(gui::Style& s) {
    using namespace gui;
    // The casts take the drawn number as it is, so each count must not exceed the number of values
    // in its enum.
    s.flex_direction = static_cast<FlexDirection>(pick(4));
    s.flex_wrap = chance(20) ? FlexWrap::Wrap : FlexWrap::NoWrap;
    s.align_items = static_cast<AlignItems>(pick(5));
    if (chance(20)) s.align_self = static_cast<AlignItems>(pick(5));
    s.justify_content = static_cast<JustifyContent>(pick(6));
    s.align_content = static_cast<AlignContent>(pick(7));
    s.flex_grow = static_cast<float>(pick(3));
    s.flex_shrink = static_cast<float>(pick(2));
    if (chance(30)) s.flex_basis = length();
    if (chance(40)) s.width = length();
    if (chance(40)) s.height = length();
    if (chance(15)) s.min_width = length();
    if (chance(15)) s.max_width = length(false);
    if (chance(15)) s.min_height = length();
    if (chance(10)) s.max_height = length(false);
    if (chance(10)) s.aspect_ratio = 0.5f + static_cast<float>(pick(3));
    if (chance(30)) s.padding_left = s.padding_top = px(static_cast<float>(pick(3) * 2));
    if (chance(15)) s.padding_right = gui::relative(0.1f);
    if (chance(20)) s.border_bottom = px(1);
    if (chance(20)) s.margin_left = chance(50) ? gui::Length() : gui::Length(px(static_cast<float>(pick(8))));
    if (chance(20)) s.margin_top = px(static_cast<float>(pick(5)));
    if (chance(20)) s.column_gap = s.row_gap = px(static_cast<float>(pick(4) * 2));
    if (chance(10)) s.overflow_x = Overflow::Hidden;
    if (chance(8)) {
      s.position = Position::Absolute;
      if (chance(50)) s.inset_left = px(static_cast<float>(pick(20)));
      if (chance(50)) s.inset_right = px(static_cast<float>(pick(20)));
      if (chance(50)) s.inset_top = px(static_cast<float>(pick(20)));
    } else if (chance(5)) {
      s.inset_left = px(3);  // relatively offset
    }
    if (chance(5)) s.display = Display::None;
  }
  NodeDesc tree(int depth) {
    NodeDesc d;
    if (depth > 0 && !chance(15)) {
      restyle(d.style);
      // Fewer children high up keep the tree in bounds: from depth 4 the upper two levels have 1
      // to 4 children and the lower two 1 to 6, so at most 4 * 4 * 6 * 6 = 576 leaves.
      int n = 1 + pick(depth > 2 ? 4 : 6);
      for (int i = 0; i < n; ++i) d.kids.push_back(tree(depth - 1));
    } else {
      // A count of zero or more is what marks a leaf for build(), so an empty text is a leaf too
      // and a box must keep its -1.
      d.chars = pick(40);
      d.styled_leaf = chance(30);
      if (d.styled_leaf) restyle(d.style);
    }
    return d;
  }
  // A random node of the tree (depth first order).
  NodeDesc& any(NodeDesc& root) {
    // The pointers lead into the children's vectors and stay good because nothing is added or
    // removed before one is returned. The root is included, so the list is never empty.
    std::vector<NodeDesc*> all;
    auto walk = [&](auto& self, NodeDesc& n) -> void {
      all.push_back(&n);
      for (auto& k : n.kids) self(self, k);
    };
    walk(walk, root);
    return *all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
  }
  // One change of the kind a frame brings.
  void mutate(NodeDesc& root, gui::OptionalSize& avail) {
    // Style changes that land on a leaf without styled_leaf do not reach the engine, as build()
    // passes no style for it; such a frame then lays out the same tree.
    NodeDesc& n = any(root);
    switch (pick(7)) {
      case 0: break;  // nothing
      case 1: restyle(n.style); break;
      case 2: n.style.width = length(); break;
      case 3:
        // A leaf gets another length, which may be the same one, and a box gets one more subtree.
        // Leaves are kept childless because build() would ignore their children.
        if (n.chars >= 0) n.chars = pick(40);
        else n.kids.push_back(tree(1));
        break;
      case 4:
        // The check is needed because pick() cannot draw from zero. Removing the last child leaves
        // an empty box, which is also worth laying out.
        if (!n.kids.empty()) n.kids.erase(n.kids.begin() + pick(static_cast<int>(n.kids.size())));
        break;
      // Leaves the tree alone and changes the space offered to its root, to between 200 and 500
      // px.
      case 5: avail.width = px(static_cast<float>(200 + pick(4) * 100)); break;
      default: n.style.display = n.style.display == gui::Display::None ? gui::Display::Flex : gui::Display::None; break;
    }
  }
};

// Lays `d` out in `e` (which remembers its last frame) and in a fresh engine, and compares.
void expect_as_fresh(gui::LayoutEngine& e, const NodeDesc& d, gui::OptionalSize avail, const char* what) {
  // Must come before build(), so that ids start from zero again and match those of the fresh
  // engine.
  e.clear();
  gui::LayoutId root = build(e, d);
  e.compute_layout(root, avail);
  gui::LayoutEngine fresh;
  gui::LayoutId fresh_root = build(fresh, d);
  fresh.compute_layout(fresh_root, avail);
  ASSERT_EQ(root, fresh_root);
  // The reference must be computed in full; if it reused anything, both sides could share the same
  // mistake.
  ASSERT_EQ(fresh.reused_layouts(), 0u);
  // The root has the highest id, so this visits every node, including hidden ones.
  for (gui::LayoutId id = 0; id <= root; ++id) {
    auto a = e.bounds(id), b = fresh.bounds(id);
    auto ca = e.content_size(id), cb = fresh.content_size(id);
    // Exact equality, with no tolerance: a reused result that differs by a rounding step already
    // fails, and so does a NaN on either side.
    ASSERT_TRUE(a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
                a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value &&
                ca.width.value == cb.width.value && ca.height.value == cb.height.value)
        << what << ": node " << id << " of " << root << " is at " << a.origin.x.value << "," << a.origin.y.value << " "
        << a.size.width.value << "x" << a.size.height.value << ", afresh " << b.origin.x.value << "," << b.origin.y.value
        << " " << b.size.width.value << "x" << b.size.height.value;
  }
}

TEST(LayoutReuse, ChangedTreesLayOutAsTheyWouldAfresh) {
  std::size_t reused = 0;
  for (unsigned seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    Gen g{std::mt19937(seed)};
    NodeDesc first = g.tree(4);
    // The tree can come out as a single text, and this puts it in a box so that the root is a
    // container for every seed.
    if (first.chars >= 0) first = NodeDesc{{}, -1, false, {first}};  // a box at the root
    // Every third seed leaves the height open, so layouts are also tried where the root's height
    // has to come from its content.
    gui::OptionalSize avail{px(600), seed % 3 == 0 ? std::optional<gui::Pixels>{} : std::optional<gui::Pixels>{px(400)}};
    gui::LayoutEngine e;
    expect_as_fresh(e, first, avail, "first frame");
    // A few frames of changes, then the first tree again.
    NodeDesc t = first;
    gui::OptionalSize a = avail;
    for (int frame = 0; frame < 3; ++frame) {
      g.mutate(t, a);
      expect_as_fresh(e, t, a, "changed");
      reused += e.reused_layouts();
    }
    // The engine's last frame is now a changed tree, so parts of it must not be taken for the
    // first tree's. The call after this one repeats the same input and must find something to
    // reuse.
    expect_as_fresh(e, first, avail, "back to the first");
    expect_as_fresh(e, first, avail, "unchanged");
    EXPECT_GE(e.reused_layouts(), 1u) << "an unchanged tree is not laid out again";
  }
  // Without this an engine that reused nothing would pass every comparison above.
  EXPECT_GT(reused, 400u) << "changed trees reuse their unchanged parts";
}

// Through elements: the key of a text leaf covers what wrapping depends on, not only its width.
struct Tree {
  // Called on each render, so the view shows whatever the closure's captured variables hold at
  // that moment.
  std::function<gui::AnyElement()> build;
  gui::AnyElement render(gui::Window&, gui::Context<Tree>&) { return build(); }
};

TEST(LayoutReuse, TextOfTheSameWidthThatWrapsDifferentlyIsMeasuredAgain) {
  gui::TestApp t;
  std::string text = "aaaaa bbbbb ccccc";  // 17 characters: three lines of at most ten
  auto view = t.app().new_entity<Tree>([&](auto&) {
    return Tree{[&] {
      return gui::AnyElement(gui::div().flex().flex_col().w(px(60)).text_size(px(12)).line_height(px(16))
                                 .child(gui::div().id("text").child(gui::SharedString(text)))
                                 .child(gui::div().id("below").h(px(4))));
    }};
  });
  auto w = t.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  // At 60 px a line holds ten characters and "aaaaa bbbbb" needs eleven, so each word has its own
  // line: 3 * 16 = 48.
  EXPECT_FLOAT_EQ(w.bounds_of("text")->size.height.value, 48);
  w.window().refresh();
  w.draw();
  EXPECT_GE(w.window().layout_engine().reused_layouts(), 1u) << "the unchanged frame is reused";
  // The closure holds text by reference, so the assignment is seen at the next render. The entity
  // is not notified, which is why refresh() must follow. "aa bb cc" takes eight characters and a
  // fourth word would make eleven, so the text breaks once: 2 * 16 = 32.
  text = "aa bb cc dd ee ff";  // as long, in two lines
  w.window().refresh();
  w.draw();
  EXPECT_FLOAT_EQ(w.bounds_of("text")->size.height.value, 32);
  EXPECT_FLOAT_EQ(w.bounds_of("below")->origin.y.value, 32);
}

}  // namespace

namespace {

// Rows laid out apart from the tree, as a list lays them out: after a scroll or a change before
// them their nodes have other ids, and each is paired with where it began last frame.
TEST(LayoutReuse, RowsPairedWithTheirNodesOfLastFrameLayOutAsTheyWouldAfresh) {
  std::size_t reused = 0, rows_laid = 0;
  for (unsigned seed = 0; seed < 150; ++seed) {
    SCOPED_TRACE(seed);
    Gen g{std::mt19937(seed)};
    std::vector<NodeDesc> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(g.tree(3));
    gui::OptionalSize avail{px(400), std::nullopt};
    gui::LayoutEngine e;
    // Index r holds the id at which row r began, or 0 when it was not laid out. Zero is free for
    // this because the head is built first and takes at least one id.
    std::vector<gui::LayoutId> firsts_before;  // by row index, as drawn last frame
    std::size_t top = 0;
    for (int frame = 0; frame < 5; ++frame) {
      e.clear();
      // The tree before the rows changes size, so every row's ids move.
      NodeDesc head = g.tree(frame % 2 ? 2 : 1);
      e.compute_layout(build(e, head), avail);
      std::vector<gui::LayoutId> firsts(rows.size(), 0);
      for (std::size_t r = top; r < rows.size(); ++r) {
        // Now and then paired with another row's nodes: that may only miss.
        std::optional<int64_t> saved;
        if (r < firsts_before.size() && firsts_before[r]) {
          const std::size_t other = g.chance(10) ? (r + 1) % firsts_before.size() : r;
          // Has to be called before the row is built, since it says which old nodes the next ids
          // are to be compared with. The value it returns is handed to restore_pairing() once the
          // row is laid out.
          saved = e.pair_next(firsts_before[other]);
        }
        firsts[r] = e.next_id();
        gui::LayoutId root = build(e, rows[r]);
        e.compute_layout(root, avail);
        if (saved) e.restore_pairing(*saved);
        gui::LayoutEngine fresh;
        gui::LayoutId fresh_root = build(fresh, rows[r]);
        fresh.compute_layout(fresh_root, avail);
        // The fresh engine starts at id 0, so its ids are offsets from the row's first id: a row
        // that begins at 12 and whose fresh root is 5 must have its root at 17.
        ASSERT_EQ(root - firsts[r], fresh_root);
        for (gui::LayoutId id = 0; id <= fresh_root; ++id) {
          auto a = e.bounds(firsts[r] + id), b = fresh.bounds(id);
          auto ca = e.content_size(firsts[r] + id), cb = fresh.content_size(id);
          ASSERT_TRUE(a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
                      a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value &&
                      ca.width.value == cb.width.value && ca.height.value == cb.height.value)
              << "frame " << frame << " row " << r << " node " << id;
        }
        ++rows_laid;
      }
      reused += e.reused_layouts();
      firsts_before = firsts;
      // The next frame: one row scrolled away, one changed, one new at the end.
      if (frame % 2) ++top;
      g.mutate(rows[static_cast<std::size_t>(g.pick(static_cast<int>(rows.size())))], avail);
      rows.push_back(g.tree(3));
    }
  }
  // Each seed lays out 6, 7, 7, 8 and 8 rows, 36 in all, so 150 seeds make 5400 and more than 2700
  // layouts must be reused. This is what shows that the pairing works, as a missed pairing still
  // gives correct bounds.
  EXPECT_GT(reused, rows_laid / 2) << "rows that did not change keep their layout wherever their nodes are";
}

// A list whose rows are all different, some wrapping: as laid out anew by a window of its own.
struct Rows {
  std::vector<std::string> texts;
  // Null until the window's constructor sets it. render() dereferences it, so it must be set
  // before the first draw.
  std::shared_ptr<gui::ListState> state;
  bool painted_hover = false;  // rows whose hover only paints: a background, the text's colour, a badge shown
  gui::AnyElement row(std::size_t i) const {
    const std::string n = std::to_string(i);
    if (painted_hover) {
      // The row's id also names its hover group, so the badge inside answers to its own row and
      // not to its neighbours.
      const gui::SharedString group("row-" + n);
      return gui::AnyElement(gui::div().id(group).group(group).flex().gap(px(4)).p(px(2)).text_color(gui::rgb(0x777777))
                                 .hover([](gui::StyleRefinement& s) { s.bg(gui::rgb(0x2a2a2a)).text_color(gui::rgb(0xeeeeee)); })
                                 .child(gui::div().id(gui::SharedString("label-" + n)).flex_1().child(gui::SharedString(texts[i])))
                                 .child(gui::div().w(px(20)).h(px(10)).bg(gui::rgb(0x3366ff)).opacity(0)
                                            .group_hover(group, [](gui::StyleRefinement& s) { s.opacity(1); })
                                            .child(gui::SharedString(n))));
    }
    // This hover changes the left padding from 2 to 12 px, so it moves the label and needs a new
    // layout, unlike the painted one above. The box at the end is narrower in every third row, so
    // that labels differ in the width they wrap to.
    return gui::AnyElement(gui::div().id(gui::SharedString("row-" + n)).flex().gap(px(4)).p(px(2))
                               .hover([](gui::StyleRefinement& s) { s.pl(px(12)); })
                               .child(gui::div().id(gui::SharedString("label-" + n)).flex_1().child(gui::SharedString(texts[i])))
                               .child(gui::div().w(px(i % 3 == 0 ? 20 : 30)).h(px(10))));
  }
  gui::AnyElement render(gui::Window&, gui::Context<Rows>&) {
    return gui::AnyElement(gui::div().flex().flex_col().size_full().text_size(px(12)).line_height(px(16)).child(gui::list(*state).size_full()));
  }
};

struct RowsWindow {
  gui::TestApp t;
  gui::Entity<Rows> view;
  std::optional<gui::TestWindow> w;
  RowsWindow(std::vector<std::string> texts, std::optional<gui::ListState::ScrollTop> top = std::nullopt,
             bool painted_hover = false) {
    // Made without its list state, because the state's row callback needs the entity to exist
    // first.
    view = t.app().new_entity<Rows>([&](auto&) { return Rows{std::move(texts), nullptr, painted_hover}; });
    auto v = view;
    gui::App& app = t.app();
    // The item count is fixed here, so a test may change a row's text later but not the number of
    // rows. Rows are read from the entity at each call, which is how a changed text gets drawn.
    auto state = std::make_shared<gui::ListState>(view.read(app).texts.size(), [v, &app](std::size_t ix, gui::Window&, gui::App&) {
      return v.read(app).row(ix);
    });
    // Applied before the window opens, so the first frame is already laid out at this position
    // with no earlier frame to reuse from.
    if (top) state->scroll_to(*top);
    view.update(app, [&](Rows& r, auto&) { r.state = state; });
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{}, {px(200), px(160)}};
    w.emplace(t.open_window([v](gui::Window&, gui::App&) { return gui::AnyView(v); }, o));
    w->draw();
  }
  gui::ListState& state() { return *view.read(t.app()).state; }
};

TEST(LayoutReuse, AScrolledListShowsItsRowsAsAWindowLaidOutAfresh) {
  std::vector<std::string> texts;
  for (int i = 0; i < 80; ++i) texts.push_back(i % 4 ? "row " + std::to_string(i) : "a row long enough to wrap to more lines " + std::to_string(i));
  RowsWindow a(texts);
  auto& win = a.w->window();
  auto expect_as_fresh = [&](const char* what) {
    SCOPED_TRACE(what);
    // Takes the current texts and scroll position, not the starting ones, so both windows should
    // show the same rows at the same places.
    RowsWindow fresh(a.view.read(a.t.app()).texts, a.state().scroll_top());
    const auto drawn = a.state().drawn_items();
    ASSERT_EQ(drawn.size(), fresh.state().drawn_items().size());
    for (auto& [ix, b] : drawn) {
      for (const std::string& id : {"row-" + std::to_string(ix), "label-" + std::to_string(ix)}) {
        auto mine = a.w->bounds_of(id), theirs = fresh.w->bounds_of(id);
        ASSERT_TRUE(mine && theirs) << id;
        EXPECT_EQ(*mine, *theirs) << id;
      }
    }
  };
  std::size_t reused = 0;
  for (int step = 0; step < 6; ++step) {
    // A one-line row is 16 + 2 * 2 = 20 px high, so 37 px does not end on a row's edge and the top
    // row is usually cut.
    a.state().scroll_by(px(37));
    if (step == 3) {
      // A row in view changes: it wraps anew and the rows below it move.
      const std::size_t ix = a.state().scroll_top().item_ix + 1;
      a.view.update(a.t.app(), [ix](Rows& r, gui::Context<Rows>& cx) {
        r.texts[ix] = "now it says much more than it did, over three or four lines";
        cx.notify();
      });
    }
    win.refresh();
    a.w->draw();
    reused += win.layout_engine().reused_layouts();
    expect_as_fresh(step == 3 ? "after a change" : "after a scroll");
  }
  EXPECT_GE(reused, 6u * 4) << "the rows still in view after a step are not laid out again";
}

TEST(LayoutReuse, TheRowUnderThePointerShowsItsHoverAfterAWheelStep) {
  std::vector<std::string> texts;
  for (int i = 0; i < 80; ++i) texts.push_back("row " + std::to_string(i));
  RowsWindow a(texts);
  const gui::Point<gui::Pixels> at{px(100), px(50)};
  a.w->dispatch_mouse_move_at(at);
  a.w->draw();
  // The hover can be read from the label's indent: 12 px in a hovered row and 2 px in the others.
  // Any other indent fails the check, and no hovered row gives an empty result.
  auto hovered_row = [&]() -> std::optional<std::size_t> {
    std::optional<std::size_t> found;
    for (auto& [ix, b] : a.state().drawn_items()) {
      const float indent = a.w->bounds_of("label-" + std::to_string(ix))->origin.x.value - b.origin.x.value;
      if (indent == 12) found = ix;
      else EXPECT_EQ(indent, 2) << ix;
    }
    return found;
  };
  ASSERT_TRUE(hovered_row()) << "the move shows its hover in the next frame";
  for (int step = 0; step < 4; ++step) {
    // 45 px is more than two rows of 20 px, so a different row comes under a pointer that has not
    // moved.
    a.w->dispatch_scroll_at(at, gui::ScrollDelta::of_pixels(px(0), px(-45)));
    a.w->draw();  // the wheel step's frame, then the hover it finds under the pointer
    a.w->draw();
    auto row = hovered_row();
    ASSERT_TRUE(row);
    auto b = a.state().bounds_for_item(*row);
    EXPECT_TRUE(b && b->contains(at)) << "the hovered row is the one under the pointer";
  }
}

// What a frame shows, primitive by primitive: boxes with their fills and glyphs with their colours.
std::vector<std::string> picture(const gui::Scene& scene) {
  // Each primitive becomes one line of text, so a failed comparison shows what differs. The order
  // value is included, so a change in stacking counts as a difference even when places and colours
  // agree.
  std::vector<std::string> out;
  auto rgba = [](const gui::Rgba& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
  };
  auto box = [](const gui::DeviceBounds& b) {
    return std::to_string(b.origin.x) + "," + std::to_string(b.origin.y) + " " + std::to_string(b.size.width) + "x" +
           std::to_string(b.size.height);
  };
  for (auto& q : scene.quads())
    out.push_back("quad " + std::to_string(q.order) + " " + box(q.bounds) + " " + rgba(q.background.solid) + " " + std::to_string(q.opacity));
  for (auto& g : scene.monochrome_sprites())
    out.push_back("glyph " + std::to_string(g.order) + " " + box(g.bounds) + " " + rgba(g.color) + " " + std::to_string(g.opacity));
  return out;
}

TEST(LayoutReuse, AWheelStepShowsTheHoverUnderThePointerInItsOwnFrame) {
  std::vector<std::string> texts;
  for (int i = 0; i < 80; ++i) texts.push_back("row " + std::to_string(i));
  RowsWindow a(texts, std::nullopt, true);
  const gui::Point<gui::Pixels> at{px(100), px(50)};
  a.w->dispatch_mouse_move_at(at);
  a.w->draw();
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    // Step 2 scrolls back, so the offsets are 45, 90, 45, 90 and 135 px and rows that left the
    // view also come back into it.
    a.w->dispatch_scroll_at(at, gui::ScrollDelta::of_pixels(px(0), px(step == 2 ? 45 : -45)));
    a.w->draw();
    EXPECT_FALSE(a.w->window().is_dirty()) << "the step asks for no second frame";
    // The same rows drawn by a window that opens there with the pointer already over them.
    RowsWindow fresh(texts, a.state().scroll_top(), true);
    fresh.w->dispatch_mouse_move_at(at);
    fresh.w->draw();
    // The reference must have settled too, or the pictures would compare against a frame that is
    // about to change.
    ASSERT_FALSE(fresh.w->window().is_dirty());
    // Ensures that a hover is shown at all: two pictures that both lacked it would still be equal.
    EXPECT_TRUE(a.w->scene().has_quad_with_background(gui::rgb(0x2a2a2a)));
    EXPECT_EQ(picture(a.w->scene()), picture(fresh.w->scene()));
  }
}

}  // namespace
