// A shortcut edit re-installs the registry's bindings on a running window.
#include "root_fixture.h"
#include "state/keymap.h"
#include "views/app/actions.h"

namespace {

class KeyRebindTest : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    keymap::reset_for_tests();
    keymap::init_at(dir_ / "corvex-desktop.keys.json");
    views::install_bindings(t_.app());
  }
  void TearDown() override {
    RootTest::TearDown();
    keymap::reset_for_tests();
  }
};

TEST_F(KeyRebindTest, AnEditedChordWorksAtOnceAndTheStartUpBindingsStay) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "issue", "id": "i-2"}}},
    {"id": "c", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})");
  window_->draw();
  window_->simulate_keystrokes("ctrl-tab");
  settle();
  ASSERT_EQ(root().session.app_tabs.active, "b");

  keymap::save_overrides({{"app-tab.next", {"ctrl+9"}}}, t_.app());
  app::install_key_bindings(t_.app());
  window_->simulate_keystrokes("ctrl-tab");
  settle();
  EXPECT_EQ(root().session.app_tabs.active, "b");  // the old chord is gone
  window_->simulate_keystrokes("ctrl-9");
  settle();
  EXPECT_EQ(root().session.app_tabs.active, "c");

  // A second edit replaces the first rather than adding to it; Escape still leaves the settings.
  keymap::save_overrides({{"app-tab.next", {"ctrl+8"}}}, t_.app());
  app::install_key_bindings(t_.app());
  window_->simulate_keystrokes("ctrl-9");
  settle();
  EXPECT_EQ(root().session.app_tabs.active, "c");
  auto count = [&](std::string_view action) {
    int n = 0;
    for (const auto& b : t_.app().keymap().bindings()) n += b.action().name() == action;
    return n;
  };
  EXPECT_EQ(count(corvex::LeaveSettings::kName), 1);
  // The terminal's zoom chords come back once each, after the registry's.
  EXPECT_EQ(count("terminal::ZoomIn"), 3);
  EXPECT_EQ(count("terminal::ZoomReset"), 1);
  open_item(state::page::AppSettings{state::AppSettingsSection::Appearance});
  settle();
  ASSERT_EQ(kind(), app::PageKind::AppSettings);
  window_->draw();
  window_->simulate_keystrokes("escape");
  settle();
  EXPECT_NE(kind(), app::PageKind::AppSettings);
}

}  // namespace
