// The editor page against the fixture hub: loading, saving after a pause with only what changed,
// one save in flight, a failed save kept on disk and saved again after a restart, links.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "gui/app.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/kit.h"
#include "remote/connection.h"
#include "state/document_drafts.h"
#include "views/pages/editor_page.h"

namespace {

using namespace std::chrono_literals;

corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

std::shared_ptr<const api::ApiClient> client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

struct Req {
  std::string method, target, body;
};
std::vector<Req> requests(const std::string& method, const std::string& prefix) {
  std::vector<Req> out;
  json::Value log = hub().requests();
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    Req r{e.find("method")->as_string(), e.find("target")->as_string(), ""};
    if (const json::Value* b = e.find("body"); b && b->is_string()) r.body = b->as_string();
    if (r.method == method && r.target.rfind(prefix, 0) == 0) out.push_back(r);
  }
  return out;
}

struct Page {
  gui::TestApp app;
  gui::Entity<EditorPage> page;
  std::optional<gui::TestWindow> window;
  std::vector<state::PageLocation> opened;
  gui::Subscription sub;

  explicit Page(std::string id, WorkspaceDocuments scope = {}) {
    kit::init(app.app(), nullptr);
    page = EditorPage::make(app.app(), client(), std::move(id), std::move(scope));
    sub = app.app().subscribe_entity<app::PageRequest>(page.id(), [this](gui::App&, const app::PageRequest& r) {
      if (auto* o = std::get_if<app::page_request::Open>(&r)) opened.push_back(o->location);
    });
    auto e = page;
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }));
    settle();
  }
  void settle() {
    app.run_until_parked();
    window->draw();
  }
  const EditorPage& me() { return page.read(app.app()); }
  void type_body(const std::string& text) {
    window->simulate_click("editor-body");
    window->simulate_input(text);
  }
  // Background work finishes before the app goes.
  ~Page() { app.run_until_parked(); }
  void wait_save() {
    app.advance_clock(450ms);
    settle();
    settle();
  }
};

class EditorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    char buf[] = "/tmp/corvex-editor-XXXXXX";
    dir_ = ::mkdtemp(buf);
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(EditorPageTest, LoadsAndSavesOnlyTheBodyAfterAPause) {
  Page p("d-arch");
  ASSERT_EQ(p.me().load_state(), EditorPage::LoadState::Loaded);
  EXPECT_EQ(p.me().title_input().read(p.app.app()).text(), "Architecture");
  EXPECT_TRUE(p.window->bounds_of("save-status"));
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo",
      "parentId":null,"kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":2,
      "content":"x"}})");
  p.type_body("Z");
  EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Saving);
  p.app.advance_clock(200ms);
  p.settle();
  p.type_body("Y");
  p.app.advance_clock(300ms);
  p.settle();
  EXPECT_TRUE(requests("PATCH", "/api/documents/d-arch").empty());  // 400 ms after the last key only
  p.wait_save();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("\"content\""), std::string::npos);
  EXPECT_EQ(patches[0].body.find("\"title\""), std::string::npos);
  EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Saved);
}

TEST_F(EditorPageTest, AFailedSaveIsKeptAndSavedAgainAfterARestart) {
  {
    Page p("d-arch");
    hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","status":503,"body":{"error":"hub busy"}})");
    p.type_body("Q");
    p.wait_save();
    EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Failed);
    auto draft = document_drafts::load("d-arch");
    ASSERT_TRUE(draft);
    EXPECT_NE(draft->content.find('Q'), std::string::npos);
  }
  hub().reset();
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo",
      "parentId":null,"kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":2,
      "content":"x"}})");
  Page again("d-arch");
  EXPECT_NE(again.me().body_text(again.app.app()).find('Q'), std::string::npos);
  again.wait_save();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find('Q'), std::string::npos);
  EXPECT_FALSE(document_drafts::load("d-arch"));
}

TEST_F(EditorPageTest, MissingAndFailedLoads) {
  hub().add_route(R"({"path":"/api/documents/gone","status":404,"body":{"error":"document not found"}})");
  Page gone("gone");
  EXPECT_EQ(gone.me().load_state(), EditorPage::LoadState::Gone);
  EXPECT_TRUE(gone.window->bounds_of("document-gone"));

  hub().add_route(R"({"path":"/api/documents/flaky","body":{"id":"flaky","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Untitled","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":""}})");
  hub().add_route(R"({"path":"/api/documents/flaky","status":500,"body":{"error":"boom"},"times":1})");
  Page flaky("flaky");
  EXPECT_EQ(flaky.me().load_state(), EditorPage::LoadState::Failed);
  flaky.window->simulate_click("load-failed-retry");
  flaky.settle();
  flaky.settle();
  EXPECT_EQ(flaky.me().load_state(), EditorPage::LoadState::Loaded);
  EXPECT_EQ(flaky.me().title_input().read(flaky.app.app()).text(), "");  // "Untitled" with no content
  EXPECT_GE(requests("GET", "/api/documents/flaky").size(), 2u);
}

TEST_F(EditorPageTest, FollowsDocumentIssueWikiAndWebLinks) {
  WorkspaceDocuments scope;
  api::DocumentEntry folder;
  folder.id = "f1";
  folder.kind = api::DocumentKind::Folder;
  folder.title = "Project plan";
  api::DocumentEntry doc;
  doc.id = "d9";
  doc.title = "  project PLAN ";
  scope.documents = {folder, doc};
  Page p("d-arch", scope);
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) {
    me.follow_link("doc:d1", cx);
    me.follow_link("issue:i2", cx);
    me.follow_link("wiki:Project%20Plan", cx);
    me.follow_link("HTTP://caps.test", cx);
    me.follow_link("https://example.test", cx);
    me.follow_link("file:///etc/passwd", cx);
  });
  EXPECT_EQ(p.opened, (std::vector<state::PageLocation>{state::page::Document{"d1"}, state::page::Issue{"i2"},
                                                         state::page::Document{"d9"}}));
  EXPECT_EQ(p.app.platform().opened_urls, std::vector<std::string>{"https://example.test"});
}

TEST_F(EditorPageTest, FolderPathStopsOnCycles) {
  api::DocumentEntry a, b, d;
  a.id = "a";
  a.parent_id = "b";
  b.id = "b";
  b.parent_id = "a";
  d.id = "d";
  d.parent_id = "a";
  EXPECT_EQ(documents::folder_path({a, b, d}, "d").size(), 65u);
  EXPECT_TRUE(documents::folder_path({d}, "d").empty());
}

}  // namespace

namespace {

struct DetailsHost {
  gui::Entity<EditorPage> page;
  gui::Entity<DocumentDetailsView> view;
};

TEST_F(EditorPageTest, DetailsShowOutlineLinksAndBacklinks) {
  hub().add_route(R"({"path":"/api/documents/d-arch/backlinks","body":{"documents":[{"id":"d-setup","workspaceId":"w-demo",
      "parentId":null,"kind":"document","title":"Setup","links":[],"position":1,"createdAt":1,"updatedAt":1}],
      "issues":[{"id":"i1","identifier":"WEB-1","workspaceId":"w-demo","number":1,"title":"Broken","status":"todo",
      "priority":"high","labelIds":[],"parentId":null,"links":[],"position":1,"dueDate":null,"estimate":null,
      "createdBy":"owner","reviewedAt":null,"createdAt":1,"updatedAt":1,"completedAt":null,"archivedAt":null}]}})");
  Page p("d-arch");
  auto weak = p.page.downgrade();
  auto view = p.app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
  auto details = p.app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  p.settle();
  details.draw();
  EXPECT_TRUE(details.bounds_of("details-folder"));
  EXPECT_TRUE(details.bounds_of("details-heading-0"));
  EXPECT_FALSE(details.bounds_of("details-heading-1"));
  EXPECT_TRUE(details.bounds_of("details-back-0"));
  EXPECT_TRUE(details.bounds_of("details-issue-0"));
  details.simulate_click("details-back-0");
  EXPECT_EQ(p.opened, std::vector<state::PageLocation>{state::page::Document{"d-setup"}});
  // The demo document links a group the (empty) scope does not know: its chip can still go.
  ASSERT_TRUE(details.bounds_of("details-unlink-0"));
  details.simulate_click("details-unlink-0");
  p.settle();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("\"links\":[]"), std::string::npos);
  EXPECT_EQ(patches[0].body.find("\"content\""), std::string::npos);
}

}  // namespace

#include "kit/menu.h"

namespace {

TEST_F(EditorPageTest, LinkChipsOpenRemoveAndTheLinkMenu) {
  WorkspaceDocuments scope;
  scope.groups = {{"g-product", "Product"}};
  scope.spaces = {{"s-web", "Web"}};
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo",
      "parentId":null,"kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":2,
      "content":"x"}})");
  Page p("d-arch", scope);
  ASSERT_TRUE(p.window->bounds_of("link-0"));
  EXPECT_FALSE(p.window->bounds_of("link-1"));
  p.window->simulate_click("link-open-0");  // a group link opens nothing
  EXPECT_TRUE(p.opened.empty());
  p.window->simulate_click("link-add");
  EXPECT_TRUE(kit::open_menu_of("editor-link-menu", p.app.app()).has_value());
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) {
    me.toggle_link(api::DocumentLink{api::DocumentLinkKind::Space, "s-web"}, cx);
  });
  p.settle();
  ASSERT_TRUE(p.window->bounds_of("link-1"));
  p.window->simulate_click("link-open-1");
  EXPECT_EQ(p.opened, std::vector<state::PageLocation>{state::page::Space{"s-web"}});
  p.window->simulate_click("link-remove-1");
  p.settle();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_NE(patches[0].body.find("s-web"), std::string::npos);
  EXPECT_EQ(patches[1].body.find("s-web"), std::string::npos);
}

}  // namespace
