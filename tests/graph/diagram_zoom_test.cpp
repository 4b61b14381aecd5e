// A hub-drawn diagram at other interface zooms: the inline box, the drawing in it and the tool
// bar grow with the zoom, also when it changes with the diagram open.
#include <gtest/gtest.h>

#include <optional>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "views/app/zoom.h"
#include "views/graph/diagram_frame.h"

namespace {

using gui::px;

const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><rect width="400" height="300" fill="#888"/></svg>)";

TEST(DiagramZoom, TheBoxTheDrawingAndTheToolBarGrowWithTheZoom) {
  gui::TestApp app;
  auto frame = diagram::DiagramFrame::make(app.app(), "d", kSvg, 400, 300);
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {px(900), px(700)}};
  gui::TestWindow window = app.open_window([frame](gui::Window&, gui::App&) { return gui::AnyView(frame); }, options);
  auto measure = [&](std::uint32_t zoom) {
    app::apply_zoom(app.app(), zoom);
    for (int i = 0; i < 3; ++i) {
      window.draw();
      app.run_until_parked();
    }
    const float z = static_cast<float>(zoom) / 100;
    // The drawing at its natural size, 400 × 300 at 100 %, with the 32 px margins around it.
    EXPECT_FLOAT_EQ(window.bounds_of("d-inline")->size.height.value, 332 * z) << zoom;
    EXPECT_FLOAT_EQ(window.bounds_of("d-zoom-in-inline")->size.width.value, 28 * z) << zoom;
    // The fit's margins grow with the box, so the drawing keeps its natural size at every zoom.
    EXPECT_FLOAT_EQ(frame.read(app.app()).inline_camera().zoom, 1.0f) << "the drawing is not shrunk to fit, at " << zoom;
  };
  measure(100);
  measure(150);
  measure(50);
  app::apply_zoom(app.app(), 100);  // the zoom is process-wide
}

}  // namespace
