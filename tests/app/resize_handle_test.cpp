// The sidebar's resize handle over each kind of page: all of its width resizes the sidebar,
// the part over the main area included, and no drag of what lies under it starts.
#include "root_fixture.h"

namespace {

class ResizeHandle : public RootTest {
 protected:
  void wait_for(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    ASSERT_TRUE(window_->bounds_of(id)) << "no element " << id;
  }
};

TEST_F(ResizeHandle, EveryPixelOfTheHandleResizesTheSidebar) {
  struct Case {
    const char* what;
    const char* page;
    const char* shown;
    float to;  // the layout is kept from one case to the next
  };
  for (const Case& c : {Case{"home", R"({"kind": "home"})", "sidebar-column", 400},
                        Case{"a workbench", R"({"kind": "space", "space": "s-web", "tab": "t-web-1"})", "crumb-0", 330}}) {
    SCOPED_TRACE(c.what);
    open(session_with_page(c.page));
    wait_for(c.shown);
    auto handle = *window_->bounds_of("sidebar-resize");
    auto column = *window_->bounds_of("sidebar-column");
    EXPECT_FLOAT_EQ(handle.origin.x.value, column.right().value - 2);
    EXPECT_FLOAT_EQ(handle.size.width.value, 8);
    // The handle's outer pixels, 5 px into the main area.
    gui::Point<gui::Pixels> from{column.right() + gui::px(5), column.origin.y + column.size.height / 2.0f};
    window_->simulate_drag_to(from, {gui::px(c.to), from.y}, /*release=*/false);
    settle();
    window_->draw();
    EXPECT_TRUE(window_->window().active_drag<window_frame::SidebarResize>()) << "the drag is the handle's";
    window_->simulate_mouse_up({gui::px(c.to), from.y});
    settle();
    window_->draw();
    EXPECT_NEAR(window_->bounds_of("sidebar-column")->size.width.value, c.to, 2);
    window_.reset();
    root_ = {};
  }
}

}  // namespace
