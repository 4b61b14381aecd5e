#pragma once
// The program started, used, ended and started again on one state folder and the demo hub. Each
// start is a new application (its globals, the process-wide zoom, theme and mode read again) whose
// window root is built as the entry builds it, from the host registry and the state files; ending
// it lets its writes land first, as a user's quit comes some time after their last click. So what
// a choice made through the window left in the state files is all that the next start knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/test_platform.h"
#include "hub_page.h"
#include "test_files.h"
#include "views/app/app.h"

namespace test_support {

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program; `session` is written first as the local host's session file when given.
  void start(std::optional<std::string> session = std::nullopt);
  // Lets the running program's timers and writes finish, closes its window and ends it.
  void stop();
  void restart() {
    stop();
    start();
  }
  bool running() const { return app_.has_value(); }

  // Runs the app's work to rest a few times over (hub answers that lead to more calls too), draws.
  void settle(int rounds = 6);
  // Moves the test clock on and settles.
  void wait(int ms);
  // Settles until `done` holds or about four seconds passed; true when it held.
  bool settle_until(const std::function<bool()>& done);
  // Whether element `id` is drawn, waiting for it as a user waits for a page to load.
  bool shown(std::string_view id);
  // Clicks element `id` once it is drawn, then settles.
  void click(std::string_view id);
  void keys(std::string_view keystrokes);
  // Focuses the field, replaces its text with `text` and presses `then` (nothing when empty).
  void type_into(std::string_view field, std::string_view text, std::string_view then = "enter");
  // The text drawn inside element `id` (the whole window when empty), spaces left out.
  std::string text(std::string_view id = {});

  gui::TestApp& t() { return *app_; }
  gui::TestWindow& window() { return *window_; }
  app::CorvexApp& root();
  sidebar::Sidebar& sidebar();
  // Runs `f` in an update of the root view inside its window.
  void with(const std::function<void(app::CorvexApp&, gui::Window&, gui::Context<app::CorvexApp>&)>& f);

  // The state folder of the app id ("$XDG_STATE_HOME/corvex") and one of its files.
  std::filesystem::path state_folder() const;
  std::filesystem::path state_file(std::string_view file_name) const { return state_folder() / file_name; }
  // The local host's session file.
  std::filesystem::path session_file() const;

  TempFolder dir{"restart"};

 private:
  std::optional<gui::TestApp> app_;
  std::optional<gui::TestWindow> window_;
};

}  // namespace test_support
