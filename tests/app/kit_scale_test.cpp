// The kit's own controls grow and shrink with the interface zoom, once, beside the zoomed text.
#include "root_fixture.h"
#include "state/keymap.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace {

class KitScale : public RootTest {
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

TEST_F(KitScale, ADialogsButtonsFollowTheZoomCommandAndItsFieldIsNotScaledTwice) {
  open(session_with_page(R"({"kind": "home"})"));
  for (int i = 0; i < 200 && !window_->bounds_of("conversation.c-login"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(window_->bounds_of("conversation.c-login"));
  for (int i = 0; i < 5; ++i) run("view.zoom-in");
  ASSERT_EQ(theme::zoom_percent(), 150u);
  window_->simulate_click("conversation.c-login", gui::MouseButton::Right);
  settle();
  click("menu-row-Rename tab\u2026");
  ASSERT_TRUE(window_->bounds_of("prompt-cancel"));
  // The kit's medium button is 32 px high at 100 %.
  EXPECT_FLOAT_EQ(height_of("prompt-cancel"), 32 * 1.5f);
  // The field's height is its caller's, zoomed by the caller (36 px at 100 %): the kit leaves it.
  EXPECT_FLOAT_EQ(height_of("prompt-input"), 36 * 1.5f);
}

}  // namespace
