// Text fields of dialogs follow the interface zoom, also while they are open.
#include "root_fixture.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/actions.h"
#include "views/app/commands_host.h"
#include "views/app/zoom.h"

namespace {

class ZoomedInputs : public RootTest {
 protected:
  void TearDown() override {
    RootTest::TearDown();
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
  }
  void run(const std::string& id) {
    window_->dispatch_action(corvex::RunCommand(id));
    settle();
    window_->draw();
  }
  float height_of(std::string_view id) {
    window_->draw();
    auto b = window_->bounds_of(id);
    return b ? b->size.height.value : -1;
  }
};

TEST_F(ZoomedInputs, ThePromptsFieldScalesWithTheZoom) {
  open(session_with_page(R"({"kind": "home"})"));
  for (int i = 0; i < 200 && !window_->bounds_of("conversation.c-login"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("conversation.c-login"));
  window_->simulate_click("conversation.c-login", gui::MouseButton::Right);
  settle();
  click("menu-row-Rename tab\u2026");
  ASSERT_TRUE(window_->bounds_of("prompt-input"));
  EXPECT_FLOAT_EQ(height_of("prompt-input"), 36);
  // The zoom changes under the open dialog (a second window's zoom keys, the settings page).
  app::apply_zoom(t_.app(), 150);
  EXPECT_FLOAT_EQ(height_of("prompt-input"), 54);
}

}  // namespace
