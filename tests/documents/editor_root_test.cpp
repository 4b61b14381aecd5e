// The editor page as the root keeps it: a newer version of the document, seen in the sidebar's
// documents, loads into a page with nothing unsaved, and never over text a save failed to send.
#include <thread>

#include "../app/root_fixture.h"
#include "views/documents/editor_page.h"

namespace {

using namespace std::chrono_literals;

class EditorRoot : public RootTest {
 protected:
  const EditorPage* page() {
    const auto* editor = root().page.as<app::main_page::Editor>();
    return editor ? &editor->view.read(t_.app()) : nullptr;
  }
  std::string title() { return page() ? page()->title_input().read(t_.app()).text() : std::string(); }
  // Another program renames the document: the hub lists and answers it with the new title and a
  // later time, and tells this one through its change event.
  void renamed_elsewhere(const std::string& title, long long updated_at) {
    const std::string entry = R"("id": "d-setup", "workspaceId": "w-demo", "parentId": "d-guides", "kind": "document", "title": ")" +
                              title + R"(", "links": [], "position": 1, "createdAt": 1764395200000, "updatedAt": )" +
                              std::to_string(updated_at);
    route(R"({"method": "GET", "path": "/api/documents", "body": [{"id": "d-guides", "workspaceId": "w-demo", "parentId": null,
              "kind": "folder", "title": "Guides", "links": [], "position": 1, "createdAt": 1, "updatedAt": 1}, {)" + entry + "}]}");
    route(R"({"method": "GET", "path": "/api/documents/d-setup", "body": {)" + entry + R"(, "content": "# Setup\n"}})");
    control("POST", "/__fixture/events", R"({"data": {"type": "changed", "topic": "documents"}})");
  }
  bool sidebar_lists(const std::string& title) {
    for (const auto& shown : sidebar().documents)
      for (const auto& d : shown.documents)
        if (d.title == title) return true;
    return false;
  }
  // The feeds look at the change counters on a timer: the clock moves by its tick.
  bool wait_for(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      std::this_thread::sleep_for(10ms);
      t_.advance_clock(250ms);
      settle();
      window_->draw();
    }
    return done();
  }
};

TEST_F(EditorRoot, ANewerVersionLoadsOnlyWhenNothingIsUnsaved) {
  open(session_with_page(R"({"kind": "document", "id": "d-setup"})"));
  ASSERT_TRUE(wait_for([&] { return page() && page()->load_state() == EditorPage::LoadState::Loaded; }));
  EXPECT_EQ(title(), "Setting up the web app");
  ASSERT_TRUE(wait_for([&] {
    auto open_streams = connection_->request("GET", "/__fixture/events", std::nullopt, std::nullopt);
    return open_streams && open_streams->body.find("\"/api/events\":1") != std::string::npos;
  }));

  renamed_elsewhere("Renamed elsewhere", 1764996500000);
  EXPECT_TRUE(wait_for([&] { return title() == "Renamed elsewhere"; })) << title();

  // The page's own save fails: what the user typed stays, and a newer version is not even loaded.
  route(R"({"method": "PATCH", "path": "/api/documents/d-setup", "status": 500, "body": {"error": "down"}, "times": 1})");
  window_->simulate_click("editor-title");
  window_->simulate_input(" here");
  t_.advance_clock(450ms);
  ASSERT_TRUE(wait_for([&] { return page()->save_state().kind == EditorPage::SaveState::Kind::Failed; }));
  clear_log();
  renamed_elsewhere("Renamed again", 1764996600000);
  ASSERT_TRUE(wait_for([&] { return sidebar_lists("Renamed again"); }));
  settle();
  EXPECT_EQ(title(), "Renamed elsewhere here");
  EXPECT_EQ(page()->save_state().kind, EditorPage::SaveState::Kind::Failed);
  const auto asked = requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "GET /api/documents/d-setup"), 0);  // not even loaded
}

}  // namespace
