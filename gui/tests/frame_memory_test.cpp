// What a frame's elements and listeners hold, and for how long.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "gui/test_platform.h"

namespace {
using gui::px;

struct Tree {
  std::function<gui::AnyElement(gui::Window&)> build;
  gui::AnyElement render(gui::Window& w, gui::Context<Tree>&) { return build(w); }
};

struct Fixture {
  gui::TestApp t;
  gui::Entity<Tree> view;
  std::optional<gui::TestWindow> w;
  explicit Fixture(std::function<gui::AnyElement(gui::Window&)> build) {
    view = t.app().new_entity<Tree>([&](auto&) { return Tree{std::move(build)}; });
    w.emplace(t.open_window([this](gui::Window&, gui::App&) { return gui::AnyView(view); }));
  }
};

// The text the test text system painted inside an element (a glyph's id is its character).
std::string painted_text(gui::TestWindow& w, std::string_view id) {
  auto b = *w.bounds_of(id);
  std::vector<std::pair<float, char>> glyphs;
  for (auto& s : w.scene().monochrome_sprites())
    if (auto* g = std::get_if<gui::RenderGlyphParams>(&s.source))
      if (s.bounds.origin.x >= b.left().value && s.bounds.origin.x < b.right().value &&
          s.bounds.origin.y >= b.top().value - 1 && s.bounds.origin.y < b.bottom().value)
        glyphs.emplace_back(s.bounds.origin.x, static_cast<char>(g->glyph));
  std::sort(glyphs.begin(), glyphs.end());
  std::string out;
  for (auto& [x, c] : glyphs) out += c;
  return out;
}

// Listeners point at state that lives as long as their frame's listener set. A listener that
// redraws the window starts the next frame while the dispatch still runs the last one: the rest
// of that dispatch must find its state as it was, and the next event the new frame's.
TEST(FrameMemory, ListenersOutliveARedrawInTheMiddleOfTheirDispatch) {
  using Entry = std::pair<std::string, int>;  // which listener ran, and the frame that made it
  std::vector<Entry> log;
  int frame = 0;
  Fixture f([&](gui::Window&) {
    int n = ++frame;
    return gui::AnyElement(
        gui::div().id("outer").size(px(200)).on_click([&log, n](const gui::ClickEvent&, gui::Window&, gui::App&) {
          log.emplace_back("outer", n);
        })
        .child(gui::div().id("inner").size(px(50)).on_click([&log, n](const gui::ClickEvent&, gui::Window& w, gui::App&) {
          log.emplace_back("inner", n);
          w.refresh();
          w.draw();  // a new frame, new listeners, while the outer div's are still to run
        })));
  });
  f.w->simulate_click("inner");
  f.w->simulate_click("inner");
  f.w->simulate_click("outer");
  ASSERT_EQ(log.size(), 5u);
  // A click bubbles through the listeners of the frame it was dispatched to, whatever frame came
  // since; the next click meets the new frame's.
  EXPECT_EQ(log[0].first, "inner");
  EXPECT_EQ(log[1], Entry("outer", log[0].second));
  EXPECT_EQ(log[2].first, "inner");
  EXPECT_GT(log[2].second, log[0].second);
  EXPECT_EQ(log[3], Entry("outer", log[2].second));
  EXPECT_EQ(log[4].first, "outer");
  EXPECT_GT(log[4].second, log[2].second);
}

// A string literal is referenced by the frame's text; a char array is copied, so what the
// element shows is what the array held when the element was made.
TEST(FrameMemory, ACharArrayIsCopiedWhereALiteralIsReferenced) {
  Fixture f([](gui::Window&) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "row %d", 7);
    gui::AnyElement copied(buf);
    std::strcpy(buf, "XXXXXXXXX");
    return gui::AnyElement(gui::div().flex().flex_col().items_start().text_size(px(12))
                               .child(gui::div().id("copied").child(std::move(copied)))
                               .child(gui::div().id("literal").child("a literal")));
  });
  EXPECT_EQ(painted_text(*f.w, "copied"), "row7");  // a space has no pixels
  EXPECT_EQ(painted_text(*f.w, "literal"), "aliteral");
  EXPECT_FLOAT_EQ(f.w->bounds_of("copied")->size.width.value, 5 * 6);  // six pixels a character
}

}  // namespace
