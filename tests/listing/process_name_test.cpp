// The processes page inside the program: a process's name uses the room its cell has before it is
// cut.
#include <thread>

#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "state/pages.h"

namespace {

using ProcessesInRoot = RootTest;

TEST_F(ProcessesInRoot, AShortNameIsShownWholeInItsCell) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::List{state::SidebarSection::Processes});
  const std::string id = "process-name-p48300";  // the demo's "cargo watch -x run"
  for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of(id));
  EXPECT_EQ(scene_text(*window_, id), no_spaces("cargo watch -x run"));
}

}  // namespace
