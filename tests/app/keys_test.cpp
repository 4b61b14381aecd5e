// Chords the user presses on the root view: registry commands on the app settings pages, and the
// new-terminal action on a workbench and elsewhere.
#include "root_fixture.h"
#include "state/keymap.h"
#include "views/app/actions.h"

namespace {

using namespace state::page;
using state::PageLocation;

// Drives a running root window with chords, clicks and dispatched actions, then checks the active
// tab, the page shown or the requests sent to the hub. The fixture installs the bindings before a
// test opens its window, and each test puts the page and focus in place before it presses a chord.
// This session starts on tab "a", so moving to the next tab lands on "b".
constexpr const char* kTwoTabs = R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})";

class Keys : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    // The keymap outlives the fixture, so it is cleared on both sides of a test and kept in a file
    // under the test's own directory.
    keymap::reset_for_tests();
    keymap::init_at(dir_ / "corvex-desktop.keys.json");
    views::install_bindings(t_.app());
  }
  void TearDown() override {
    RootTest::TearDown();
    keymap::reset_for_tests();
  }
  // Draws first so that the chord meets the page now open, and settles afterwards so that callers
  // can check the result at once.
  void press(std::string_view chord) {
    window_->draw();
    window_->simulate_keystrokes(chord);
    settle();
  }
};

TEST_F(Keys, RegistryChordsStillRunOnTheAppSettingsPages) {
  open(kTwoTabs);
  for (auto section : {state::AppSettingsSection::General, state::AppSettingsSection::Hosts}) {
    SCOPED_TRACE(int(section));
    // The issues page takes the focus; the settings page that replaces it has none of its own.
    open_item(Issues{"active"});
    settle();
    open_item(AppSettings{section});
    settle();
    ASSERT_EQ(kind(), app::PageKind::AppSettings);
    std::string before = root().session.app_tabs.active;
    press("ctrl-tab");
    EXPECT_NE(root().session.app_tabs.active, before);
    press("ctrl-tab");
    // The chords moved between tabs, so the section is opened again to make the command below
    // start from a settings page.
    open_item(AppSettings{section});
    settle();
    // Dispatched as an action, without a chord, so this checks the command's route from the page
    // rather than its binding.
    window_->dispatch_action(corvex::RunCommand("nav.graph"));
    settle();
    EXPECT_EQ(location(), PageLocation(Graph{}));
  }
}

TEST_F(Keys, ChordsStillRunAfterTheHostsSectionWithAFocusedFieldIsLeft) {
  open(kTwoTabs);
  open_item(AppSettings{state::AppSettingsSection::Hosts});
  settle();
  window_->draw();
  auto field = window_->bounds_of("host-local-name");
  ASSERT_TRUE(field);
  // Clicks just inside the field's top left corner to focus it; the next page opened then removes
  // the focused element.
  window_->simulate_click_at({field->origin.x + gui::px(20), field->origin.y + gui::px(10)});
  settle();
  open_item(AppSettings{state::AppSettingsSection::General});
  settle();
  press("ctrl-tab");
  EXPECT_EQ(root().session.app_tabs.active, "b");
}

TEST_F(Keys, NewTerminalOpensAShellTabInTheWorkbenchOnly) {
  auto binding = gui::KeyBinding::create("ctrl-alt-t", std::make_unique<corvex::NewTerminal>(), "");
  ASSERT_TRUE(binding);
  std::vector<gui::KeyBinding> bindings;
  bindings.push_back(std::move(*binding));
  t_.app().bind_keys(std::move(bindings));
  open();
  // Drops the requests made while opening, so an empty log below means that the chord sent
  // nothing.
  clear_log();
  press("ctrl-alt-t");
  EXPECT_EQ(requests(), std::vector<std::string>{}) << "nothing away from a workbench";
  sidebar_event(sidebar::OpenSpace{"s-web", std::nullopt, std::nullopt, std::nullopt});
  settle();
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  clear_log();
  press("ctrl-alt-t");
  EXPECT_TRUE(requested("POST /api/spaces/s-web/tabs")) << ::testing::PrintToString(requests());
}

}  // namespace
