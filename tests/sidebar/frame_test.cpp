// The window frame: dragging and double-clicking the resize handles, the toggles, and the layout
// file they keep.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui/test_platform.h"
#include "../support/test_files.h"
#include "kit/kit.h"
#include "views/ui/page_header.h"
#include "views/app/window_frame.h"

using namespace window_frame;
using gui::px;

namespace {

// One entity of this empty, full-size view serves as the sidebar, the main view and the context
// view in the fixture, so the positions the tests measure come from the frame itself.
struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

// Every case starts at 300, a width no drag in the table ends on, so a collapse that wrongly took
// the pointer's position would show as a changed width.
TEST(FrameSizes, DragsFollowThePointerWithinTheLimits) {
  struct Case {
    const char* name;
    float x, zoom;
    float width;
    bool collapsed;
  };
  // The pointer is divided by zoom / 100 before the limits apply. In the last case 800 at zoom 200
  // becomes 400, which lies within 264 to 560; undivided it would stop at 560.
  const Case cases[] = {
      {"below 200 collapses and keeps the width", 199, 100, 300, true},
      {"between 200 and 264 shows it at 264", 230, 100, 264, false},
      {"beyond 560 stops there", 900, 100, 560, false},
      {"zoom divides the pointer", 800, 200, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSizes s;
    s.sidebar_width = 300;
    drag_sidebar(s, c.x, c.zoom);
    EXPECT_EQ(s.sidebar_width, c.width);
    EXPECT_EQ(s.sidebar_collapsed, c.collapsed);
  }
  FrameSizes s;
  // The return value says whether the drag changed anything. A fresh FrameSizes already has its
  // sidebar open at 264.
  EXPECT_FALSE(drag_sidebar(s, 264, 100));  // nothing changed
  // The context column is measured from the right edge: 1000 - 600 gives a width of 400. The
  // second drag leaves 1000 - 850 = 150, too narrow, so the column closes and keeps 400 for later.
  EXPECT_TRUE(drag_context(s, 1000, 600, 100));
  EXPECT_TRUE(s.context_open);
  EXPECT_EQ(s.context_width, 400);
  EXPECT_TRUE(drag_context(s, 1000, 850, 100));
  EXPECT_FALSE(s.context_open);
  EXPECT_EQ(s.context_width, 400);
}

// A width read from the file can be anything. 9000 comes down to the upper limit of 560, while
// NaN, which compares false with every limit, has to become the default of 264.
TEST(FrameSizes, StoredWidthsAreClampedAndTheDefaultIsStoredAbsent) {
  state::ClientLayout l;
  l.sidebar_width = 9000;
  l.context_width = std::numeric_limits<float>::quiet_NaN();
  auto s = FrameSizes::from_layout(l);
  EXPECT_EQ(s.sidebar_width, 560);
  EXPECT_EQ(s.context_width, 264);
  s.sidebar_width = 264;
  // The result tells the caller whether the layout differs and needs writing. 264 turns the stored
  // 9000 into an absent value, so the same call again finds nothing to change.
  EXPECT_TRUE(store_sidebar(l, s));
  EXPECT_EQ(l.sidebar_width, std::nullopt);
  EXPECT_FALSE(store_sidebar(l, s));  // already stored: nothing to write
}

// Runs a real WindowFrame in a 1200 by 800 window, with its layout file in a temporary folder. The
// context column starts open at 300 rather than the default 264, so a reset to the default is
// visible.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::init(t.app());
    auto blank = t.app().new_entity<Blank>([](auto&) { return Blank{}; });
    state::ClientLayout layout;
    layout.context_width = 300;
    layout.context_open = true;
    frame = WindowFrame::make(t.app(), gui::AnyView(blank), layout, dir / "layout.json");
    // The context column needs content as well as an open flag: without this answer its toggle
    // does nothing and the column is not drawn.
    frame->update(t.app(), [blank](WindowFrame& f, gui::Context<WindowFrame>&) {
      f.main = gui::AnyView(blank);
      f.context = gui::AnyView(blank);
      f.context_has_content = [](gui::App&) { return true; };
    });
    auto fr = *frame;
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{px(0), px(0)}, {px(1200), px(800)}};
    window.emplace(t.open_window([fr](gui::Window&, gui::App&) { return gui::AnyView(fr); }, o));
    window->draw();
  }
  const FrameSizes& sizes() { return frame->read(t.app()).sizes; }
  // Lets pending work finish first, so a save under way has reached the disk. An empty result
  // means no file was ever written; once one exists, a later unwanted save can only be noticed by
  // its contents.
  std::optional<state::ClientLayout> on_disk() {
    t.run_until_parked();
    if (!std::filesystem::exists(dir / "layout.json")) return std::nullopt;
    return state::ClientLayout::load(dir / "layout.json", dir / "none.json");
  }
  // With release false the button stays down, so a test can look at the state in mid-drag and then
  // choose how the drag ends. The pointer keeps the handle's own height, which makes the move
  // purely horizontal.
  void drag(std::string_view handle, float to_x, bool release = true) {
    window->draw();
    auto from = window->center_of(handle);
    window->simulate_drag_to(from, {px(to_x), from.y}, release);
    t.run_until_parked();
    window->draw();
  }

  // The order matters: dir is read from folder, and destruction runs backwards, so the window and
  // the frame go before the app and the folder goes last.
  TempFolder folder{"frame"};
  std::filesystem::path dir = folder.path();
  gui::TestApp t;
  std::optional<gui::Entity<WindowFrame>> frame;
  std::optional<gui::TestWindow> window;
};

TEST_F(Frame, DraggingTheSidebarHandleResizesAndSavesOnDrop) {
  drag("sidebar-resize", 400, false);
  EXPECT_EQ(sizes().sidebar_width, 400);
  EXPECT_FALSE(on_disk());  // nothing is written while the drag moves
  window->simulate_mouse_up(window->center_of("sidebar-resize"));
  auto l = on_disk();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->sidebar_width, 400);
  drag("sidebar-resize", 264);
  EXPECT_EQ(sizes().sidebar_width, 264);
  EXPECT_EQ(on_disk()->sidebar_width, std::nullopt);  // the default width is stored absent

  // Below 200 the column collapses, and 264, the width from before this drag, is what remains
  // stored in memory.
  drag("sidebar-resize", 150);
  EXPECT_TRUE(sizes().sidebar_collapsed);
  EXPECT_EQ(sizes().sidebar_width, 264);
  EXPECT_FALSE(window->bounds_of("sidebar-column"));
  EXPECT_TRUE(on_disk()->sidebar_collapsed);
}

// A handle let go past the window's edge keeps the width it was dragged to.
TEST_F(Frame, AHandleLetGoOutsideTheWindowSavesItsWidth) {
  // 1200 + 200 puts the pointer at 1400, beyond the window and far beyond the 560 limit.
  const float outside = window->window().viewport_size().width.value + 200;
  drag("sidebar-resize", outside, false);
  EXPECT_EQ(sizes().sidebar_width, 560);
  window->simulate_mouse_up({px(outside), px(300)});
  t.run_until_parked();
  auto l = on_disk();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->sidebar_width, 560);
}

// The width follows the pointer in memory during the drag, but saving hangs on the drop. Escape
// removes the active drag, so the mouse-up after it has nothing left to drop.
TEST_F(Frame, EscapeEndsAHandleDragAndItsDropWritesNothing) {
  drag("sidebar-resize", 420, false);
  EXPECT_EQ(sizes().sidebar_width, 420);
  ASSERT_TRUE(window->window().has_active_drag());
  window->simulate_keystrokes("escape");
  EXPECT_FALSE(window->window().has_active_drag());
  window->simulate_mouse_up({px(420), px(300)});
  EXPECT_FALSE(on_disk());  // no drop came, so nothing was saved
}

TEST_F(Frame, DoubleClickingAHandleRestoresTheDefaultWidth) {
  window->simulate_click("context-resize");
  t.run_until_parked();
  EXPECT_EQ(sizes().context_width, 300);  // a single click changes nothing
  EXPECT_FALSE(on_disk());
  // The last argument is the click count; only a count of 2 resets the width. The column stays
  // open, so the reset touches the width alone.
  window->simulate_click("context-resize", gui::MouseButton::Left, 2);
  EXPECT_EQ(sizes().context_width, 264);
  auto l = on_disk();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->context_width, std::nullopt);
  EXPECT_TRUE(l->context_open);
}

TEST_F(Frame, TogglesHideAndShowTheColumns) {
  auto card = window->bounds_of("main-card");
  ASSERT_TRUE(card);
  // 264 is the default sidebar width, since the fixture's layout sets none.
  EXPECT_EQ(card->origin.x, px(264));  // no left margin beside the sidebar
  // Page headers keep their ends free of the toggles: 48 px on the left, and the right end while
  // the context toggle is drawn (the shared header reads the same flag as the frame's own).
  auto toggle = window->bounds_of("sidebar-toggle");
  ASSERT_TRUE(toggle);
  EXPECT_LE((toggle->origin.x + toggle->size.width - card->origin.x).value, 48.0f);
  EXPECT_TRUE(ui::frame::context_toggle_shown());
  window->simulate_click("sidebar-toggle");
  t.run_until_parked();
  window->draw();
  EXPECT_TRUE(sizes().sidebar_collapsed);
  EXPECT_FALSE(window->bounds_of("sidebar-column"));
  EXPECT_TRUE(on_disk()->sidebar_collapsed);

  // Records each call of the open callback, so the comparison below also proves that one click
  // reports exactly once.
  std::vector<bool> told;
  frame->update(t.app(), [&](WindowFrame& f, gui::Context<WindowFrame>&) {
    f.on_context_open = [&](bool open, gui::App&) { told.push_back(open); };
  });
  window->simulate_click("context-toggle");
  t.run_until_parked();
  window->draw();
  EXPECT_FALSE(window->bounds_of("context-column"));
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_FALSE(on_disk()->context_open);
  EXPECT_FALSE(app::context_toggle_shown());  // closed and no page asks for it
  EXPECT_FALSE(ui::frame::context_toggle_shown());

  // With the panel empty the toggle is inert.
  frame->update(t.app(), [&](WindowFrame& f, gui::Context<WindowFrame>& cx) {
    // Opens the panel by writing the field, not by a click, and so has to call notify itself to
    // have the frame drawn again.
    f.sizes.context_open = true;
    f.context_has_content = [](gui::App&) { return false; };
    cx.notify();
  });
  window->draw();
  window->simulate_click("context-toggle");
  t.run_until_parked();
  // The open flag and the visible column are separate: the flag survives the click, yet an empty
  // panel draws no column.
  EXPECT_TRUE(sizes().context_open);
  EXPECT_FALSE(window->bounds_of("context-column"));
}

}  // namespace

namespace {

// The whole text has to match, so "01" and "true" count as off. A null pointer, which is what
// std::getenv returns for an unset variable, is accepted and also means off.
TEST(FrameTiming, OnlyTheValueOneSwitchesItOn) {
  EXPECT_TRUE(app::frames_flag("1"));
  for (const char* off : {"", "true", "01", "0"}) EXPECT_FALSE(app::frames_flag(off)) << off;
  EXPECT_FALSE(app::frames_flag(nullptr));
}

}  // namespace
