// The app settings page draws the sounds page as the body of its "notifications" section, and
// keeps that one page while it lives.
#include "app_settings_fixture.h"

namespace views_app_settings_test {
namespace {

TEST_F(PageTest, NotificationsSectionShowsTheSoundsPageUnderItsHeading) {
  open(state::AppSettingsSection::Notifications);
  settle();
  ASSERT_TRUE(shown("sound-settings"));
  std::string all = text();
  EXPECT_TRUE(has(all, "Notifications"));
  EXPECT_TRUE(has(all, "When to play"));
  click("finished-on");
  show(state::AppSettingsSection::General);
  EXPECT_FALSE(shown("sound-settings"));
  show(state::AppSettingsSection::Notifications);
  EXPECT_FALSE(shown("finished-sound"));  // the alert stays off
}

TEST_F(PageTest, TheImportSectionAsksAgainEachTimeItIsShown) {
  open(state::AppSettingsSection::Import);
  settle();
  EXPECT_EQ(count("GET", "/api/setup/imports"), 1u);
  show(state::AppSettingsSection::General);
  show(state::AppSettingsSection::Import);
  EXPECT_EQ(count("GET", "/api/setup/imports"), 2u);
}

}  // namespace
}  // namespace views_app_settings_test
