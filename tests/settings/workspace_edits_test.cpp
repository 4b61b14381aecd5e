// Edits of the workspace settings page in the running root: a typed name or folder list reaches
// the hub however the user leaves the field, and only the field that changed is sent.
#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "views/settings/workspace_page.h"

namespace {

class WorkspaceEdits : public RootTest {
 protected:
  struct Sent {
    std::string method, target, body;
  };
  std::vector<Sent> sent(const std::string& method, const std::string& path) {
    std::vector<Sent> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return out;
    auto log = json::parse(answer->body);
    if (!log || !log->is_array()) return out;
    for (const json::Value& e : log->as_array()) {
      Sent s{e.find("method")->as_string(), e.find("target")->as_string(), {}};
      if (const json::Value* b = e.find("body"); b && b->is_string()) s.body = b->as_string();
      if (s.method == method && s.target.substr(0, s.target.find('?')) == path) out.push_back(std::move(s));
    }
    return out;
  }
  void draw() {
    settle();
    window_->draw();
  }
  void open_settings() {
    open_item(state::page::Settings{"w-demo"});
    draw();
    for (int i = 0; i < 200 && !window_->bounds_of("discovery-folders"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      draw();
    }
    ASSERT_TRUE(window_->bounds_of("discovery-folders"));
  }
  // Clicks into the field and replaces its text, as typed.
  void type_into(const std::string& id, const std::string& text) {
    click(id);
    window_->simulate_keystrokes("ctrl-a");
    window_->simulate_input(text);
    draw();
  }
  // A point of the page's scrolling column beside its centred content, where nothing reacts.
  void click_empty_page() {
    auto column = window_->bounds_of("settings-scroll");
    ASSERT_TRUE(column);
    window_->simulate_click_at({column->origin.x + gui::px(8), column->origin.y + column->size.height / 2});
    draw();
  }
  void wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      draw();
    }
  }
};

TEST_F(WorkspaceEdits, ATypedNameIsSavedHoweverTheFieldIsLeft) {
  const struct {
    const char* way;
    std::function<void()> leave;
  } ways[] = {
      {"a click on the empty page", [this] { click_empty_page(); }},
      {"another settings page", [this] { click("settings-updates"); }},
  };
  open();
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    control("POST", "/__fixture/reset", "{}");
    open_settings();
    clear_log();
    const std::string name = std::string("Renamed by ") + w.way;
    type_into("workspace-name", name);
    w.leave();
    wait_for([&] { return !sent("PATCH", "/api/workspaces/w-demo").empty(); });
    auto patches = sent("PATCH", "/api/workspaces/w-demo");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].body, R"({"name":")" + name + R"("})");
    EXPECT_TRUE(sent("PUT", "/api/discovery").empty()) << "the folders did not change";
  }
}

TEST_F(WorkspaceEdits, TypedFoldersAreSavedWhenThePageIsLeft) {
  open();
  open_settings();
  clear_log();
  click("discovery-folders");
  window_->simulate_keystrokes("ctrl-end enter");
  window_->simulate_input("~/work");
  draw();
  click("settings-updates");
  wait_for([&] { return !sent("PUT", "/api/discovery").empty(); });
  auto puts = sent("PUT", "/api/discovery");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].body, R"({"roots":["~/src","~/work"]})");
  EXPECT_EQ(puts[0].target, "/api/discovery?workspace=w-demo");
  EXPECT_TRUE(sent("PATCH", "/api/workspaces/w-demo").empty()) << "the name did not change";
}

// The hub refused the name and the page says so under the field: leaving the page then sends it
// no more, or the name the user saw refused could be saved after all, where no page shows it.
TEST_F(WorkspaceEdits, ARefusedNameIsNotSentAgainWhenThePageIsLeft) {
  open();
  open_settings();
  route(R"({"method": "PATCH", "path": "/api/workspaces/w-demo", "status": 409, "body": {"error": "taken"}})");
  clear_log();
  type_into("workspace-name", "Taken");
  window_->simulate_keystrokes("enter");
  auto refusal_shown = [&] { return scene_text(*window_, "settings-scroll").find("taken") != std::string::npos; };
  wait_for(refusal_shown);
  ASSERT_TRUE(refusal_shown());
  // Leaving the field is a commit like Enter: the hub is asked once more and refuses once more.
  click_empty_page();
  wait_for([&] { return sent("PATCH", "/api/workspaces/w-demo").size() > 1; });
  ASSERT_EQ(sent("PATCH", "/api/workspaces/w-demo").size(), 2u);
  click("settings-updates");
  // A further attempt would come from the background: give it the time it takes.
  wait_for([&] { return sent("PATCH", "/api/workspaces/w-demo").size() > 2; });
  EXPECT_EQ(sent("PATCH", "/api/workspaces/w-demo").size(), 2u) << "the refused name goes no third time";
}

// Folders the hub refused stay in the field with the refusal above them: leaving the page then
// sends them no more.
TEST_F(WorkspaceEdits, RefusedFoldersAreNotSentAgainWhenThePageIsLeft) {
  open();
  open_settings();
  route(R"({"method": "PUT", "path": "/api/discovery", "status": 409, "body": {"error": "refused"}})");
  clear_log();
  click("discovery-folders");
  window_->simulate_keystrokes("ctrl-end enter");
  window_->simulate_input("~/gone");
  click_empty_page();
  auto refusal_shown = [&] { return scene_text(*window_, "settings-scroll").find("refused") != std::string::npos; };
  wait_for(refusal_shown);
  ASSERT_TRUE(refusal_shown());
  ASSERT_EQ(sent("PUT", "/api/discovery").size(), 1u);
  click("settings-updates");
  wait_for([&] { return sent("PUT", "/api/discovery").size() > 1; });
  EXPECT_EQ(sent("PUT", "/api/discovery").size(), 1u) << "the refused folders go no second time";
}

}  // namespace
