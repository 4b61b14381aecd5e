// The hosts section of the app settings page lies in the heading's column, as every section does.
#include <stdlib.h>

#include "../support/hub_page.h"
#include "hosts/registry.h"
#include "hosts/secret_store.h"
#include "kit/root.h"
#include "views/settings/app_settings_page.h"

namespace {

// Opens the app settings page on its hosts section in a wide window and measures where the section
// lies. SetUp points CORVEX_URL at the demo hub and puts an in-memory secret store in place before
// it starts the host registry, and TearDown undoes both.
class HostsSectionTest : public test_support::HubPageTest {
 protected:
  void SetUp() override {
    HubPageTest::SetUp();
    setenv("CORVEX_URL", test_support::demo_hub().url().c_str(), 1);
    corvex::remote::set_secret_store(std::make_shared<corvex::remote::MemorySecretStore>());
    corvex::remote::registry::init("hosts-section-test");
  }
  void TearDown() override {
    // The window closes first, while the store and the hub its page may use are still there.
    w.reset();
    corvex::remote::set_secret_store(nullptr);
    unsetenv("CORVEX_URL");
    HubPageTest::TearDown();
  }
};

TEST_F(HostsSectionTest, TheHostCardsKeepToTheHeadingsColumn) {
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1440), gui::px(900)}};
  std::optional<gui::Entity<app_settings::AppSettingsPage>> settings;
  std::optional<gui::Entity<kit::Root>> root;
  w.emplace(t.open_window(
      [&](gui::Window& win, gui::App& cx) {
        settings = app_settings::AppSettingsPage::make(cx, state::AppSettingsSection::Hosts, test_support::demo_client(), win.id());
        root = kit::Root::make(cx, gui::AnyView(*settings));
        return gui::AnyView(*root);
      },
      options));
  settle();
  auto page = w->bounds_of("hosts-settings");
  ASSERT_TRUE(page);
  // The column is at most 640 px wide, so in this window it can't simply fill the width; its
  // middle must lie at 1440 / 2 = 720.
  EXPECT_LE(page->size.width.value, 640.0f);
  // Centred in the 1440 px window.
  EXPECT_NEAR(page->origin.x.value + page->size.width.value / 2, 720.0f, 1.0f);
}

}  // namespace
