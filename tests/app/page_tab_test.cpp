// Tab and Shift+Tab on the pages of the window as a keyboard user meets them: the controls of the
// page shown, one after the other and round, each ringed while it has the focus; a field left with
// Tab saves as a click elsewhere would.
#include "root_fixture.h"
#include "../support/focus_ring.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "state/keymap.h"
#include "theme/palette.h"
#include "views/app/actions.h"
#include "views/notices/notifications.h"
#include "views/onboarding/onboarding.h"

namespace {

class PageTab : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    kit::init_dialogs(t_.app());
    views::install_bindings(t_.app());
  }
  void press(std::string_view keys) {
    window_->simulate_keystrokes(keys);
    settle();
    window_->draw();
  }
  // Waits for the element, drawn once the page has the hub's answer.
  void wait_for(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    ASSERT_TRUE(window_->bounds_of(id)) << "no element " << id;
  }
  // The focus ring drawn around the element: a border in the ring colour, or the ring's halo.
  bool ringed(std::string_view id) { return test_support::focus_ringed(*window_, t_.app(), id); }
  std::optional<std::string> ringed_of(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
      if (ringed(id)) return id;
    return std::nullopt;
  }
  onboarding::Stage stage() { return root().onboarding->read(t_.app()).stage; }
  bool has_patch() {
    for (const auto& r : requests())
      if (r.rfind("PATCH /api/hosts/", 0) == 0) return true;
    return false;
  }
  bool cards_on() { return notifications::Notifications::global(t_.app()).prefs.cards; }
};

// On the notifications section Tab goes from switch to switch in the order drawn, each ringed in
// turn, round from the last to the first; Shift+Tab goes back.
TEST_F(PageTab, TabWalksASettingsSectionsControlsRound) {
  open();
  open_item(state::page::AppSettings{state::AppSettingsSection::Notifications});
  settle();
  wait_for("notify-cards");
  const std::vector<std::string> switches = {"notify-cards", "mute-sounds", "quiet-hours"};
  for (const auto& id : switches) ASSERT_TRUE(window_->bounds_of(id)) << id;
  ASSERT_FALSE(ringed_of(switches));
  std::vector<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    press("tab");
    auto now = ringed_of(switches);
    if (now && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
    if (seen.size() > switches.size()) break;
  }
  ASSERT_EQ(seen.size(), switches.size() + 1) << "round to the first again";
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.end() - 1), switches) << "in the order drawn";
  EXPECT_EQ(seen.back(), switches.front());
  EXPECT_EQ(kind(), app::PageKind::AppSettings) << "the focus stays on the page";

  // Shift+Tab goes back over the controls between (a slider, the alerts' rows) to the switch before.
  for (int i = 0; i < 40 && ringed_of(switches) != switches[1]; ++i) press("tab");
  ASSERT_EQ(ringed_of(switches), switches[1]);
  for (int i = 0; i < 40 && ringed_of(switches) == switches[1]; ++i) press("shift-tab");
  for (int i = 0; i < 40 && !ringed_of(switches); ++i) press("shift-tab");
  EXPECT_EQ(ringed_of(switches), switches[0]);
  // Enter on the focused switch flips it.
  const bool before = cards_on();
  press("enter");
  EXPECT_NE(cards_on(), before);
}

// A settings choice is reached with Tab like any control, and Enter on a chip picks it.
TEST_F(PageTab, TabReachesASettingsChoiceAndEnterPicksIt) {
  open();
  open_item(state::page::AppSettings{state::AppSettingsSection::Agents});
  settle();
  wait_for("agent-launcher-Through seats");
  for (int i = 0; i < 40 && !ringed("agent-launcher-Through seats"); ++i) press("tab");
  ASSERT_TRUE(ringed("agent-launcher-Through seats"));
  clear_log();
  press("enter");
  bool sent = false;
  for (int i = 0; i < 100 && !sent; ++i) {
    for (const auto& r : requests()) sent = sent || r.rfind("PATCH /api/preferences", 0) == 0;
    if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(sent);
}

// A page's buttons are tab stops too: Enter on the hosts section's "Add a host…" opens its dialog.
TEST_F(PageTab, TabReachesAPagesButtonAndEnterClicksIt) {
  open();
  open_item(state::page::AppSettings{state::AppSettingsSection::Hosts});
  settle();
  wait_for("add-host");
  // The page's buttons ring in the palette's accent, which the program also gives the kit.
  auto ringed_button = [&] { return test_support::focus_ringed(*window_, theme::palette().accent, "add-host"); };
  for (int i = 0; i < 40 && !ringed_button(); ++i) press("tab");
  ASSERT_TRUE(ringed_button());
  auto kit_root = kit::root_of(window_->window());
  ASSERT_TRUE(kit_root);
  ASSERT_EQ(kit_root->read(t_.app()).dialog_count(), 0u);
  press("enter");
  EXPECT_EQ(kit_root->read(t_.app()).dialog_count(), 1u);
}

// The hosts section's name field saves when left: Tab leaves it (it is the page's only control) and
// the rename reaches the hub.
TEST_F(PageTab, TabLeavesTheHostNameFieldWhichSendsTheRename) {
  open();
  open_item(state::page::AppSettings{state::AppSettingsSection::Hosts});
  settle();
  wait_for("host-local-name");
  auto field = *window_->bounds_of("host-local-name");
  window_->simulate_click_at({field.origin.x + gui::px(20), field.origin.y + gui::px(10)});
  settle();
  press("ctrl-a");
  window_->simulate_input("Studio box");
  settle();
  clear_log();
  press("tab");
  for (int i = 0; i < 100 && !has_patch(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(has_patch());
}

// The onboarding's Back is reached with Tab, and Enter on it goes back instead of on.
TEST_F(PageTab, EnterOnTheOnboardingsFocusedBackGoesBack) {
  open();
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { app::launch_onboarding(me, w, c); });
  settle();
  window_->draw();
  ASSERT_TRUE(root().onboarding);
  press("enter");
  const onboarding::Stage first = stage();
  ASSERT_NE(first, onboarding::Stage::Welcome);
  wait_for("onboarding-back");
  for (int i = 0; i < 20 && !ringed("onboarding-back"); ++i) press("tab");
  ASSERT_TRUE(ringed("onboarding-back"));
  press("enter");
  EXPECT_EQ(stage(), onboarding::Stage::Welcome);
}

// A terminal keeps Tab for its shell (completion): the page's walk leaves its focus where it is.
TEST_F(PageTab, ATerminalKeepsItsTab) {
  open(session_with_page(R"({"kind": "terminal", "id": "ft-scratch"})"));
  ASSERT_EQ(kind(), app::PageKind::FreeTerminal);
  wait_for("terminal");
  window_->simulate_click("terminal");
  settle();
  window_->draw();
  const auto before = window_->window().focused();
  ASSERT_TRUE(before);
  for (const char* key : {"tab", "shift-tab"}) {
    press(key);
    EXPECT_EQ(window_->window().focused(), before) << key;
  }
}

}  // namespace
