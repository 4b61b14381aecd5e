// The home page's space picker in the window: Escape closes it and gives the typing back to the
// composer, and the page stays.
#include "root_fixture.h"
#include "views/home/page.h"

namespace {

class HomePicker : public RootTest {};

TEST_F(HomePicker, EscapeClosesThePickerAndTheComposerTakesTheTyping) {
  open(session_with_page(R"({"kind": "home"})"));
  ASSERT_EQ(kind(), app::PageKind::Home);
  click("home-space-picker");
  ASSERT_TRUE(window_->bounds_of("home-picker"));
  window_->simulate_keystrokes("escape");
  settle();
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("home-picker"));
  EXPECT_EQ(kind(), app::PageKind::Home);
  window_->simulate_input("hello");
  settle();
  const auto* home = root().page.as<app::main_page::Home>();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->view.read(t_.app()).composer.read(t_.app()).text(), "hello");
}

}  // namespace
