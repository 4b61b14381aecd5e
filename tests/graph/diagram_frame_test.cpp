// The diagram frame as a user meets it: the inline view fitted to its width, the toolbar's zoom
// and fit, clicks against drags, the wheel with and without control, and the full-screen view.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "gui/app.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "views/graph/diagram_frame.h"

namespace {

using diagram::DiagramFrame;
using diagram::Mode;
using gui::px;

const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><rect width="400" height="300" fill="#888"/></svg>)";

// One diagram in an 800 × 600 test window, with a count of the click events it emits. The app is
// declared first so that it is destroyed last, after the window, the entity and the subscription
// that were made from it.
struct Frame {
  gui::TestApp app;
  gui::Entity<DiagramFrame> frame;
  std::optional<gui::TestWindow> window;
  int clicks = 0;
  gui::Subscription sub;

  // The size passed here is what the camera works with, even where it differs from the size
  // written in kSvg. The click handler captures this, so a Frame must stay where it was
  // constructed.
  explicit Frame(float w = 400, float h = 300) {
    frame = DiagramFrame::make(app.app(), "d", kSvg, w, h);
    sub = app.app().subscribe_entity<diagram::DiagramClicked>(frame.id(), [this](gui::App&, const diagram::DiagramClicked&) { ++clicks; });
    auto e = frame;
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(800), px(600)}};
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    settle();
  }
  ~Frame() { app.run_until_parked(); }
  // Drawing and queued work alternate for three rounds, so that work started by one draw can show
  // up in a later one. Call it after input and before reading bounds or camera state that the
  // input changes.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      window->draw();
      app.run_until_parked();
    }
  }
  const DiagramFrame& read() { return frame.read(app.app()); }
  // The element must have been drawn already: the bounds are dereferenced without a check.
  gui::Point<gui::Pixels> centre(const char* id) {
    auto b = *window->bounds_of(id);
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  }
};

TEST(DiagramFrame, TheInlineViewFitsItsWidthAndTheToolbarZoomsAndFits) {
  Frame f;
  auto vp = f.window->bounds_of("d-inline");
  ASSERT_TRUE(vp);
  EXPECT_EQ(vp->size.height.value, 332);  // 300 at natural size plus the margins
  EXPECT_EQ(f.read().inline_camera().zoom, 1.0f);
  EXPECT_FALSE(f.read().inline_camera().adjusted);
  EXPECT_TRUE(f.read().has_raster());
  EXPECT_TRUE(f.window->bounds_of("d-full-inline"));

  for (int i = 0; i < 5; ++i) f.window->simulate_click("d-zoom-in-inline");
  f.settle();
  // Each click multiplies the zoom by 1.25, and 1.25 to the fifth power is 3.0517578.
  EXPECT_NEAR(f.read().inline_camera().zoom, 3.0517578f, 1e-5);
  EXPECT_TRUE(f.read().inline_camera().adjusted);
  // Zoomed to 3, the raster is drawn again at a finer factor.
  EXPECT_GT(f.read().raster_factor(), 1u);

  // Unlike a plain fit of an adjusted camera, the button also clears the adjusted flag, so the
  // natural zoom returns.
  f.window->simulate_click("d-fit-inline");
  f.settle();
  EXPECT_EQ(f.read().inline_camera().zoom, 1.0f);
  EXPECT_FALSE(f.read().inline_camera().adjusted);
}

TEST(DiagramFrame, AShortPressIsAClickALongerOneADrag) {
  Frame f(2000, 1000);
  // Fitted, nothing overflows; zoomed in, the diagram can be panned.
  f.window->simulate_click("d-zoom-in-inline");
  // If the view fills the window's width, the fitted zoom is 0.384 and two steps make it 0.6. The
  // diagram is then 1200 px wide in 800 px, which leaves room for the 50 px drag below without
  // reaching the clamp.
  f.window->simulate_click("d-zoom-in-inline");
  f.settle();
  const auto at = f.centre("d-inline");
  f.window->simulate_mouse_down(at);
  // Moving 3 px is still within the tolerance for a click.
  f.window->simulate_mouse_move({at.x + px(3), at.y}, gui::MouseButton::Left);
  f.window->simulate_mouse_up({at.x + px(3), at.y});
  EXPECT_EQ(f.clicks, 1);
  // Read after the click, so the drag is measured from wherever that press left the pan.
  const float pan = f.read().inline_camera().pan.x;

  f.window->simulate_mouse_down(at);
  f.window->simulate_mouse_move({at.x - px(50), at.y}, gui::MouseButton::Left);
  f.window->simulate_mouse_up({at.x - px(50), at.y});
  f.settle();
  EXPECT_EQ(f.clicks, 1);
  // The pan follows the whole 50 px; the distance needed to recognise a drag is not subtracted.
  EXPECT_FLOAT_EQ(f.read().inline_camera().pan.x, pan - 50);
}

TEST(DiagramFrame, TheInlineWheelZoomsOnlyWithControlOrThePlatformKey) {
  Frame f;
  // This scroll has no modifier set, so the inline view must leave its zoom alone.
  f.window->simulate_scroll("d-inline", gui::ScrollDelta::of_lines(0, 1));
  f.settle();
  EXPECT_EQ(f.read().inline_camera().zoom, 1.0f);
  gui::Modifiers ctrl;
  ctrl.control = true;
  // A wheel event carrying the control key.
  gui::ScrollWheelEvent e;
  e.position = f.centre("d-inline");
  e.delta = gui::ScrollDelta::of_lines(0, 1);
  e.modifiers = ctrl;
  f.window->window().dispatch_input(gui::PlatformInput(e));
  f.settle();
  // One line multiplies the zoom by 2 to the power 0.2, about 1.149.
  EXPECT_NEAR(f.read().inline_camera().zoom, std::exp2(0.2f), 1e-5);
  // The platform key does the same; 100 px of delta count as one line.
  gui::Modifiers platform;
  platform.platform = true;
  e.delta = gui::ScrollDelta::of_pixels(gui::px(0), gui::px(100));
  e.modifiers = platform;
  f.window->window().dispatch_input(gui::PlatformInput(e));
  f.settle();
  // The steps multiply, so their exponents add up: 0.2 + 0.2 = 0.4, a zoom of about 1.32.
  EXPECT_NEAR(f.read().inline_camera().zoom, std::exp2(0.4f), 1e-5);
}

TEST(DiagramFrame, FullScreenHasItsOwnCameraAndClosesWithEscape) {
  Frame f;
  f.window->simulate_click("d-full-inline");
  f.settle();
  // The full camera exists only while the overlay is open; this assertion also guards the
  // dereferences that follow.
  ASSERT_TRUE(f.read().full_camera());
  EXPECT_TRUE(f.window->bounds_of("d-overlay"));
  EXPECT_TRUE(f.window->bounds_of("d-close"));
  EXPECT_FALSE(f.window->bounds_of("d-full-full"));  // the full view has no full-screen button

  f.window->simulate_keystrokes("=");
  f.settle();
  // The 400 × 300 diagram fits the window at zoom 1, so one step gives 1.25. The inline camera
  // must not move with it.
  EXPECT_NEAR(f.read().full_camera()->zoom, 1.25f, 1e-6);
  EXPECT_EQ(f.read().inline_camera().zoom, 1.0f);
  // The 0 key fits the view again, which clears the flag that the zoom step had set.
  f.window->simulate_keystrokes("0");
  f.settle();
  EXPECT_FALSE(f.read().full_camera()->adjusted);

  f.window->simulate_keystrokes("escape");
  f.settle();
  EXPECT_FALSE(f.read().full_camera());
  EXPECT_FALSE(f.window->bounds_of("d-overlay"));

  // Each opening starts fitted.
  f.window->simulate_click("d-full-inline");
  f.settle();
  ASSERT_TRUE(f.read().full_camera());
  EXPECT_FALSE(f.read().full_camera()->adjusted);
  f.window->simulate_click("d-close");
  f.settle();
  EXPECT_FALSE(f.read().full_camera());
}

}  // namespace
