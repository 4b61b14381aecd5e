// A still window draws nothing: the sidebar's feeds ask the hub again on their periods, and an
// answer equal to what the sidebar holds must not redraw the window.
#include <gtest/gtest.h>

#include "view_support.h"

using namespace sidebar_view_test;
using namespace std::chrono_literals;

namespace {

class Still : public SidebarViewTest {
 protected:
  int frames() { return t.platform().windows.back()->frames_drawn; }
  std::size_t asked(const std::string& path) {
    std::size_t n = 0;
    const json::Value log = hub().requests();
    for (const json::Value& e : log.as_array())
      if (e.find("path") && e.find("path")->as_string() == path) ++n;
    return n;
  }
  void wait(gui::Duration d) {
    t.advance_clock(d);
    t.run_until_parked();
    window->draw();
  }
};

TEST_F(Still, UnchangedAnswersDrawNoFrameAChangedOneDoes) {
  // No queued command: its turning arc is an animation, which draws on purpose.
  hub().add_route(R"({"path": "/api/heavy", "body": {"slots": 2, "commands": []}})");
  start();
  wait(5s);  // the first round of the 5 s feed, which may still bring what the first load missed
  const int before = frames();
  const std::size_t running = asked("/api/running");
  for (int i = 0; i < 3; ++i) {
    wait(5s);
    EXPECT_EQ(frames(), before) << i;
  }
  wait(60s);  // the list load and the slow feeds come round too
  EXPECT_GT(asked("/api/running"), running) << "the feed kept asking";
  EXPECT_EQ(frames(), before) << "an answer that changes nothing draws no frame";

  hub().add_route(R"({"path": "/api/running", "body": {"spaces": []}})");
  wait(5s);
  EXPECT_GT(frames(), before) << "a changed answer is drawn";
}

}  // namespace
