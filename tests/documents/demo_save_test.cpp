// The demo hub's documents save as a hub's do: the block editor tour, which no list shows and the
// demo serves by id alone, takes an edit like any other document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "views/block_editor/rich_field.h"
#include "views/documents/editor_page.h"

namespace {

using namespace std::chrono_literals;

// Starts a hub in demo mode, opens one of its documents in a real editor page, types a letter and
// checks that the edit is saved. The result is read three ways: from the page's save state, from
// the status text on screen and from the document fetched again from the hub. Because the hub is
// shared and keeps edits, SetUp resets it before use.
corvex::test::HubProcess& demo_hub() {
  static auto* h = new corvex::test::HubProcess({"--demo"});
  return *h;
}

class DemoDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_hub().started());
    demo_hub().reset();
    // A new folder for XDG_STATE_HOME, set before the app exists, keeps state from earlier runs
    // out of the test and the test's state out of the user's home.
    char buf[] = "/tmp/corvex-demo-docs-XXXXXX";
    dir_ = ::mkdtemp(buf);
    ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(DemoDocuments, TheBlockEditorTourSavesAnEdit) {
  corvex::remote::Host h;
  h.id = demo_hub().server_id();
  h.name = "Studio";
  h.urls = {demo_hub().url()};
  auto client = std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
  gui::TestApp app;
  kit::init(app.app(), nullptr);
  views::RichField::register_keys(app.app());
  auto page = EditorPage::make(app.app(), client, "d-blocks", {});
  auto window = app.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); });
  // Work has to run before the draw, since the checks and the input use the last frame drawn.
  const auto settle = [&] {
    app.run_until_parked();
    window.draw();
  };
  settle();
  ASSERT_EQ(page.read(app.app()).load_state(), EditorPage::LoadState::Loaded);

  // Typed text goes to the focused row, so without this the "Q" would not reach the document.
  page.read(app.app()).block_editor().update(app.app(), [](views::BlockEditor& e, gui::Context<views::BlockEditor>& cx) {
    e.focus_row(0, cx);
  });
  settle();
  window.simulate_input("Q");
  settle();
  // Moves the app's clock past the pause between typing and saving without really waiting. The
  // settles after it let the save go out and its answer be drawn.
  app.advance_clock(450ms);
  settle();
  settle();
  EXPECT_EQ(page.read(app.app()).save_state().kind, EditorPage::SaveState::Kind::Saved) << page.read(app.app()).save_state().error;
  EXPECT_EQ(scene_text(window, "save-status").find("Notsaved"), std::string::npos);
  // The hub holds the edit: the document read again has it.
  auto again = json::parse(demo_hub().control("GET", "/api/documents/d-blocks"));
  ASSERT_TRUE(again && again->find("content"));
  EXPECT_NE(again->find("content")->as_string().find('Q'), std::string::npos);
  // Lets go of the page while the app still exists, then runs the work that this leaves.
  page = {};
  app.run_until_parked();
}

}  // namespace
