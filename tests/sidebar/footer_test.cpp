// The footer: the update card's title and detail on lines of their own above the buttons, and
// the heavy-queue arc that stands still under reduced motion.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "views/sidebar/updates.h"
#include "view_support.h"

using namespace sidebar;
using namespace sidebar_view_test;

namespace {

using Footer = SidebarViewTest;

TEST_F(Footer, TheUpdateCardGivesItsTitleAndItsDetailALineEach) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.update_status = api::UpdateStatus::from_json(R"({"enabled":true,"restartRequired":true,"installed":"0.2.0"})").value();
  });
  const auto notice = sidebar::updates::notice_for(read());
  ASSERT_TRUE(notice);
  draw();
  auto title = window->bounds_of("update-notice.title");
  auto detail = window->bounds_of("update-notice.detail");
  auto settings = window->bounds_of("app-settings");
  ASSERT_TRUE(title && detail && settings);
  EXPECT_GE(detail->origin.y.value, title->origin.y.value + title->size.height.value);
  EXPECT_LE(detail->origin.y.value + detail->size.height.value, settings->origin.y.value);
  EXPECT_EQ(scene_text(*window, "update-notice.title"), no_spaces(sidebar::updates::banner_title(*notice)));
  // The detail is cut at the sidebar's width; what shows is its beginning.
  const std::string shown = scene_text(*window, "update-notice.detail");
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(no_spaces(sidebar::updates::banner_detail(*notice)).rfind(shown.substr(0, 10), 0), 0u) << shown;
}

TEST_F(Footer, TheHeavyArcAsksForFramesOnlyWhileMotionIsOn) {
  start();
  ASSERT_TRUE(shown("heavy-queue"));
  t.app().set_frame_meter(true);
  auto arc_frames = [&] {
    // A frame asked for before the change is drawn first.
    t.advance_clock(std::chrono::milliseconds(100));
    window->window().refresh();
    draw();
    (void)window->window().take_frame_meter_count();
    for (int i = 0; i < 4; ++i) {
      t.advance_clock(std::chrono::milliseconds(100));
      window->window().refresh();
      draw();
    }
    auto count = window->window().take_frame_meter_count();
    std::uint64_t n = 0;
    for (const auto& [cause, times] : count.causes)
      if (cause.find("heavy-arc") != std::string::npos) n += times;
    return n;
  };
  EXPECT_GT(arc_frames(), 0u);
  t.app().set_reduced_motion(true);
  EXPECT_EQ(arc_frames(), 0u);
  t.app().set_frame_meter(false);
  t.app().set_reduced_motion(false);
}

}  // namespace
