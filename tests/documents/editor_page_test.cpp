// The editor page against the fixture hub: loading, saving after a pause with only what changed,
// one save in flight, a failed save kept on disk and saved again after a restart, links.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../remote/hub_process.h"
#include "../support/ui_fixture.h"
#include "api/client.h"
#include "theme/palette.h"
#include "gui/app.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/documents/drafts.h"
#include "views/block_editor/rich_field.h"
#include "views/menu/menu.h"
#include "views/documents/editor_page.h"
#include "views/ui/page_header.h"
#include "views/app/zoom.h"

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
  std::vector<api::DocumentEntry> saved;
  gui::Subscription sub, saved_sub;

  explicit Page(std::string id, WorkspaceDocuments scope = {}, gui::WindowOptions options = {}) {
    kit::init(app.app(), nullptr);
    views::RichField::register_keys(app.app());
    page = EditorPage::make(app.app(), client(), std::move(id), std::move(scope));
    sub = app.app().subscribe_entity<app::PageRequest>(page.id(), [this](gui::App&, const app::PageRequest& r) {
      if (auto* o = std::get_if<app::page_request::Open>(&r)) opened.push_back(o->location);
    });
    saved_sub = app.app().subscribe_entity<DocumentSavedEvent>(
        page.id(), [this](gui::App&, const DocumentSavedEvent& e) { saved.push_back(e.entry); });
    auto e = page;
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }, options));
    settle();
  }
  void settle() {
    app.run_until_parked();
    window->draw();
  }
  // The page's details column in a window of its own, drawn.
  gui::TestWindow open_details() {
    auto weak = page.downgrade();
    auto view = app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
    auto details = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
    settle();
    details.draw();
    return details;
  }
  const EditorPage& me() { return page.read(app.app()); }
  gui::Entity<views::BlockEditor> editor() { return me().block_editor(); }
  void type_body(const std::string& text, std::size_t row = 0) {
    editor().update(app.app(), [row](views::BlockEditor& e, gui::Context<views::BlockEditor>& cx) { e.focus_row(row, cx); });
    settle();
    window->simulate_input(text);
    settle();
  }
  void set_title(const std::string& text) {
    me().title_input().update(app.app(), [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& cx) { t.set_text(text, cx); });
  }
  // Closes the window and lets the page go, as closing its tab does.
  void close() {
    app.app().close_window(window->id());
    window.reset();
    sub = {};
    saved_sub = {};
    page = {};
    app.app().update([](gui::App&) {});  // the effect cycle releases dropped entities
    app.run_until_parked();
  }
  // Background work finishes before the app goes.
  ~Page() { app.run_until_parked(); }
  void wait_save() {
    app.advance_clock(450ms);
    settle();
    settle();
  }
};

// The page's details in a window of their own, with the folder menu opened from its folder row.
gui::TestWindow details_with_folder_menu(Page& p) {
  auto weak = p.page.downgrade();
  auto view = p.app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
  auto root = kit::Root::make(p.app.app(), gui::AnyView(view));
  auto details = p.app.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  p.settle();
  details.draw();
  details.simulate_click("details-folder");
  p.settle();
  details.draw();
  return details;
}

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
  EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Saved);  // loading is no edit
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

// A save the hub answered with something unreadable keeps the text, and says so without the
// JSON reader's words.
TEST_F(EditorPageTest, AnUnreadableSaveAnswerSaysSoInPlainWords) {
  Page p("d-arch");
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","title":"Architecture"}})");
  p.type_body("Q");
  p.wait_save();
  p.settle();
  ASSERT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Failed);
  auto at = p.window->bounds_of("save-status");
  ASSERT_TRUE(at);
  EXPECT_EQ(views_test::without_spaces(views_test::text_in(p.window->scene(), *at)), "Notsaved:theserver'sanswercouldnotberead.");
  auto draft = document_drafts::load("d-arch");
  ASSERT_TRUE(draft);
  EXPECT_NE(draft->content.find('Q'), std::string::npos);
}

// A long failure in a narrow page is cut beside the trail, not run over it or under the toggle.
TEST_F(EditorPageTest, ALongSaveFailureLeavesTheTrailAndTheToggle) {
  ui::frame::set_context_toggle_shown(true);
  gui::WindowOptions narrow;
  narrow.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(360), gui::px(600)}};
  Page p("d-arch", {}, narrow);
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","status":422,
      "body":{"error":"the document could not be written because the disk is full"}})");
  p.type_body("Q");
  p.wait_save();
  p.settle();
  ASSERT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Failed);
  auto status = p.window->bounds_of("save-status");
  auto trail = p.window->bounds_of("crumb-0-Documents");
  ASSERT_TRUE(status && trail);
  EXPECT_LE(status->right(), gui::px(360 - 44));
  EXPECT_GT(trail->size.width, gui::px(0));
  EXPECT_LE(trail->right(), status->left());
  ui::frame::set_context_toggle_shown(false);
}

TEST_F(EditorPageTest, MissingAndFailedLoads) {
  // The hub's 404, whatever its words, and a text that says "not found".
  hub().add_route(R"({"path":"/api/documents/gone","status":404,"body":{"error":"document not found"}})");
  hub().add_route(R"({"path":"/api/documents/d-deleted","status":404,"body":{"error":"no document d-deleted"}})");
  for (const char* id : {"gone", "d-deleted"}) {
    Page gone(id);
    EXPECT_EQ(gone.me().load_state(), EditorPage::LoadState::Gone) << id;
    EXPECT_TRUE(gone.window->bounds_of("document-gone")) << id;
    EXPECT_FALSE(gone.window->bounds_of("load-failed")) << id;
  }

  hub().add_route(R"({"path":"/api/documents/flaky","body":{"id":"flaky","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Untitled","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":""}})");
  hub().add_route(R"({"path":"/api/documents/flaky","status":500,"body":{"error":"boom"},"times":1})");
  Page flaky("flaky");
  EXPECT_EQ(flaky.me().load_state(), EditorPage::LoadState::Failed);
  // The retry looks like a button at rest, outlined as on the other pages' load failures.
  auto retry = flaky.window->bounds_of("load-failed-retry");
  ASSERT_TRUE(retry);
  bool outlined = false;
  for (const auto& q : flaky.window->scene().quads())
    if (q.bounds.origin.x == retry->origin.x.value && q.bounds.origin.y == retry->origin.y.value &&
        q.bounds.size.width == retry->size.width.value && q.border_widths.top > 0)
      outlined = true;
  EXPECT_TRUE(outlined);
  flaky.window->simulate_click("load-failed-retry");
  flaky.settle();
  flaky.settle();
  EXPECT_EQ(flaky.me().load_state(), EditorPage::LoadState::Loaded);
  EXPECT_EQ(flaky.me().title_input().read(flaky.app.app()).text(), "");  // "Untitled" with no content
  // The retry is one load: the failed one and this one.
  std::size_t loads = 0;
  for (const Req& r : requests("GET", "/api/documents/flaky"))
    if (r.target == "/api/documents/flaky") ++loads;
  EXPECT_EQ(loads, 2u);
}

TEST_F(EditorPageTest, AFailedLoadSaysWhatHappened) {
  struct Case {
    const char* id;
    const char* route;
    const char* says;
  };
  const Case cases[] = {
      {"d-down", R"({"path":"/api/documents/d-down","status":500,"body":{"error":"boom"}})",
       "Couldnotloadthisdocument:theserverdidnotanswer."},
      // The hub answered; a kind this program does not know makes the answer unreadable.
      {"d-odd", R"({"path":"/api/documents/d-odd","body":{"id":"d-odd","workspaceId":"w-demo","kind":"note","title":"X",
          "links":[],"position":1,"createdAt":1,"updatedAt":1,"content":""}})",
       "Couldnotloadthisdocument:theserver'sanswercouldnotberead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    hub().add_route(c.route);
    Page p(c.id);
    EXPECT_EQ(p.me().load_state(), EditorPage::LoadState::Failed);
    auto at = p.window->bounds_of("load-failed");
    ASSERT_TRUE(at);
    EXPECT_EQ(views_test::without_spaces(views_test::text_in(p.window->scene(), *at)), c.says);
  }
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
  const std::string doc_id = "6f1c2a90-0b3e-4d6a-9c1e-2b7f4e8a1d35", issue_id = "0A9B8C7D-6E5F-4a3b-2c1d-0e9f8a7b6c5d";
  p.page.update(p.app.app(), [&](EditorPage& me, gui::Context<EditorPage>& cx) {
    me.follow_link("doc:" + doc_id, cx);
    me.follow_link("issue:" + issue_id, cx);
    // Not an entity id: neither opens nor reaches the browser.
    me.follow_link("doc:d1", cx);
    me.follow_link("issue:" + issue_id + "0", cx);
    me.follow_link("Doc:" + doc_id, cx);
    me.follow_link("wiki:Project%20Plan", cx);
    me.follow_link("HTTP://caps.test", cx);
    me.follow_link("https://example.test", cx);
    me.follow_link("file:///etc/passwd", cx);
  });
  EXPECT_EQ(p.opened, (std::vector<state::PageLocation>{state::page::Document{doc_id}, state::page::Issue{issue_id},
                                                         state::page::Document{"d9"}}));
  EXPECT_EQ(p.app.platform().opened_urls, std::vector<std::string>{"https://example.test"});
}

TEST_F(EditorPageTest, TheHeaderTrailOpensItsPagesAndTheStatusClearsThePanelToggle) {
  ui::frame::set_context_toggle_shown(true);
  WorkspaceDocuments scope;
  scope.workspace_name = "Demo";
  api::DocumentEntry folder;
  folder.id = "f1";
  folder.kind = api::DocumentKind::Folder;
  api::DocumentEntry doc;
  doc.id = "d-arch";
  doc.parent_id = "f1";
  scope.documents = {folder, doc};
  Page p("d-arch", scope);
  for (const char* id : {"crumb-0-Demo", "crumb-1-Documents", "crumb-2-Untitled", "crumb-3-Architecture"})
    EXPECT_TRUE(p.window->bounds_of(id)) << id;
  p.window->simulate_click("crumb-2-Untitled");
  p.window->simulate_click("crumb-1-Documents");
  EXPECT_EQ(p.opened, (std::vector<state::PageLocation>{state::page::Folder{"f1"},
                                                         state::page::List{state::SidebarSection::Documents}}));
  // The window draws its context panel toggle over the header's last 44 px.
  auto status = p.window->bounds_of("save-status");
  ASSERT_TRUE(status);
  EXPECT_LE(status->right(), p.window->window().viewport_size().width - gui::px(44));
  ui::frame::set_context_toggle_shown(false);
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
  hub().add_route(R"({"path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Architecture","links":[{"kind":"group","id":"g-product"}],"position":2,"createdAt":1,
      "updatedAt":1,"content":"# Architecture\n\nSee [[Nowhere]].\n"}})");
  Page p("d-arch");
  auto details = p.open_details();
  EXPECT_TRUE(details.bounds_of("details-folder"));
  EXPECT_TRUE(details.bounds_of("details-heading-0"));
  EXPECT_FALSE(details.bounds_of("details-heading-1"));
  EXPECT_TRUE(details.bounds_of("details-back-0"));
  EXPECT_TRUE(details.bounds_of("details-issue-0"));
  // The outgoing link and backlink rows carry the document icon, the citing issue its state's; an
  // unresolved outgoing link opens nothing.
  auto icon_in = [&](const char* row, const char* path) -> std::optional<gui::MonochromeSprite> {
    auto b = details.bounds_of(row);
    if (!b) return std::nullopt;
    const float scale = details.window().scale_factor();
    for (const auto& s : views_test::svgs(details.scene(), path)) {
      const float y = (s.bounds.origin.y + s.bounds.size.height / 2) / scale;
      if (y > b->origin.y.value && y < b->origin.y.value + b->size.height.value) return s;
    }
    return std::nullopt;
  };
  auto out = icon_in("details-out-0", "icons/document.svg");
  ASSERT_TRUE(out);
  EXPECT_TRUE(views_test::same_color(out->color, theme::palette().fg_subtle));
  EXPECT_TRUE(icon_in("details-back-0", "icons/document.svg"));
  EXPECT_TRUE(icon_in("details-issue-0", "icons/issue-todo.svg"));
  details.simulate_click("details-out-0");
  EXPECT_TRUE(p.opened.empty());
  // ...and does not light up under the pointer as a live row does: its text stays faint.
  details.simulate_hover("details-out-0");
  details.draw();
  auto row_text = details.bounds_of("details-out-0");
  ASSERT_TRUE(row_text);
  int faint = 0, other = 0;
  for (const auto& s : details.scene().monochrome_sprites()) {
    if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
    const float y = (s.bounds.origin.y + s.bounds.size.height / 2) / details.window().scale_factor();
    if (y < row_text->origin.y.value || y > row_text->origin.y.value + row_text->size.height.value) continue;
    (views_test::same_color(s.color, theme::palette().fg_faint) ? faint : other)++;
  }
  EXPECT_GT(faint, 0);
  EXPECT_EQ(other, 0);
  details.simulate_click("details-back-0");
  EXPECT_EQ(p.opened, std::vector<state::PageLocation>{state::page::Document{"d-setup"}});
  // The demo document links a group the (empty) scope does not know: its chip can still go.
  ASSERT_TRUE(details.bounds_of("details-unlink-0"));
  details.simulate_click("details-unlink-0");
  p.settle();
  details.simulate_click("details-link-add");  // the page's link menu, under this button
  EXPECT_TRUE(p.me().menu_open());
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("\"links\":[]"), std::string::npos);
  EXPECT_EQ(patches[0].body.find("\"content\""), std::string::npos);
}

}  // namespace

#include "kit/menu.h"

namespace {

// The words of the details column are the prose's: fenced code and bare addresses do not count,
// and the reading time follows them.
TEST_F(EditorPageTest, DetailsCountTheProseWordsOnly) {
  std::string code;
  for (int i = 0; i < 300; ++i) code += "word ";
  hub().add_route(R"({"path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":1,
      "content":"# Architecture\n\nSee [[Nowhere]] at https://x.io/a today -- twice.\n\n```\n)" + code + R"(\n```\n"}})");
  Page p("d-arch");
  auto details = p.open_details();
  auto shown = [&](const char* id) {
    auto b = details.bounds_of(id);
    return b ? views_test::without_spaces(views_test::text_in(details.scene(), *b)) : std::string("(none)");
  };
  EXPECT_EQ(shown("details-words"), "6");
  EXPECT_EQ(shown("details-reading"), "1min");
}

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
  auto cursor_over = [&](const char* id) {
    p.window->simulate_mouse_move(p.window->bounds_of(id)->center());
    p.window->draw();
    return p.window->window().cursor();
  };
  EXPECT_NE(cursor_over("link-open-0"), gui::CursorStyle::PointingHand);  // nor does it look like a link
  EXPECT_EQ(cursor_over("link-remove-0"), gui::CursorStyle::PointingHand);
  p.window->simulate_click("link-add");
  EXPECT_TRUE(kit::open_menu_of("editor-link-menu", p.app.app()).has_value());
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) {
    me.toggle_link(api::DocumentLink{api::DocumentLinkKind::Space, "s-web"}, cx);
  });
  p.settle();
  ASSERT_TRUE(p.window->bounds_of("link-1"));
  EXPECT_EQ(cursor_over("link-open-1"), gui::CursorStyle::PointingHand);
  p.window->simulate_click("link-open-1");
  EXPECT_EQ(p.opened, std::vector<state::PageLocation>{state::page::Space{"s-web"}});
  p.window->simulate_click("link-remove-1");
  p.settle();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_NE(patches[0].body.find("s-web"), std::string::npos);
  EXPECT_EQ(patches[1].body.find("s-web"), std::string::npos);
  EXPECT_EQ(p.saved.size(), 2u);  // each taken link change is announced
  // A link to a space the workspace no longer has opens nothing.
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) {
    me.toggle_link(api::DocumentLink{api::DocumentLinkKind::Space, "s-gone"}, cx);
  });
  p.settle();
  ASSERT_TRUE(p.window->bounds_of("link-1"));
  p.window->simulate_click("link-open-1");
  EXPECT_EQ(p.opened.size(), 1u);
}

// A link change the hub refuses shows the hub's words and loads the document again, so the
// chip the user removed comes back as the hub still has it.
TEST_F(EditorPageTest, ARefusedLinkChangeSaysWhyAndBringsBackTheHubsLinks) {
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","status":409,"body":{"error":"links are locked"},"times":1})");
  Page p("d-arch");
  auto root = kit::Root::make(p.app.app(), gui::AnyView(p.page));
  auto w = p.app.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  w.draw();
  ASSERT_TRUE(w.bounds_of("link-0"));
  auto loads = [] {
    std::size_t n = 0;
    for (const auto& r : requests("GET", "/api/documents/d-arch")) n += r.target == "/api/documents/d-arch";
    return n;
  };
  const std::size_t before = loads();
  w.simulate_click("link-remove-0");
  p.settle();
  p.settle();
  w.draw();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("\"links\":[]"), std::string::npos) << patches[0].body;
  EXPECT_EQ(root.read(p.app.app()).notifications(), std::vector<gui::SharedString>{"links are locked"});
  EXPECT_EQ(loads(), before + 1);
  EXPECT_TRUE(w.bounds_of("link-0"));
  EXPECT_TRUE(p.saved.empty());
}

// The largest text size painted inside an element, and the element's height.
std::pair<float, float> drawn(gui::TestWindow& w, std::string_view id) {
  w.draw();
  auto area = w.bounds_of(id);
  if (!area) return {0.0f, 0.0f};
  float text = 0;
  const float scale = w.window().scale_factor();
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (area->contains(c)) text = std::max(text, g->font_size);
  }
  return {text, area->size.height.value};
}

// At 150 % the title, the link chips and the Link and Attach buttons are half as large again,
// the title too when it was made before the zoom changed.
TEST_F(EditorPageTest, TheTitleChipsAndButtonsFollowTheZoom) {
  WorkspaceDocuments scope;
  scope.groups = {{"g-product", "Product"}};
  Page p("d-arch", scope);
  const char* ids[] = {"editor-title", "link-0", "link-add", "attach-file"};
  std::vector<std::pair<float, float>> at_100, at_150;
  for (const char* id : ids) at_100.push_back(drawn(*p.window, id));
  app::apply_zoom(p.app.app(), 150);
  p.settle();
  for (const char* id : ids) at_150.push_back(drawn(*p.window, id));
  app::apply_zoom(p.app.app(), 100);
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    ASSERT_GT(at_100[i].first, 0) << ids[i];
    EXPECT_NEAR(at_150[i].first, at_100[i].first * 1.5f, 0.01f) << ids[i];
    EXPECT_NEAR(at_150[i].second, at_100[i].second * 1.5f, 1.0f) << ids[i];
  }
}

// A field too narrow for the title shows its beginning, also after the zoom changed.
TEST_F(EditorPageTest, ANarrowTitleShowsItsBeginning) {
  gui::WindowOptions narrow;
  narrow.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(240), gui::px(600)}};
  Page p("d-blocks", {}, narrow);
  ASSERT_EQ(p.me().title_input().read(p.app.app()).text(), "Block editor tour");
  for (int zoom : {150, 100}) {
    app::apply_zoom(p.app.app(), zoom);
    p.settle();
    p.settle();
    EXPECT_EQ(p.me().title_input().read(p.app.app()).scroll_x(), gui::px(0)) << zoom;
  }
}

}  // namespace

namespace {

const char* kSavedArch = R"({"method":"PATCH","path":"/api/documents/d-arch","body":{"id":"d-arch","workspaceId":"w-demo",
    "parentId":null,"kind":"document","title":"Architecture","links":[],"position":2,"createdAt":1,"updatedAt":2,
    "content":"x"}})";

// The closing save runs on a thread of its own that nothing waits for: the hub is asked.
std::vector<Req> wait_for_requests(const std::string& method, const std::string& prefix, std::size_t n) {
  for (int i = 0; i < 400; ++i) {
    auto r = requests(method, prefix);
    if (r.size() >= n) return r;
    std::this_thread::sleep_for(25ms);
  }
  return requests(method, prefix);
}

TEST_F(EditorPageTest, ClosingRightAfterTypingSendsOnlyWhatChanged) {
  hub().add_route(kSavedArch);
  Page p("d-arch");
  p.set_title("Architecture notes");
  p.settle();
  EXPECT_TRUE(requests("PATCH", "/api/documents/d-arch").empty());  // the timer has not fired
  auto weak = p.page.downgrade();
  p.close();
  ASSERT_FALSE(weak.upgrade());
  auto patches = wait_for_requests("PATCH", "/api/documents/d-arch", 1);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("\"title\":\"Architecture notes\""), std::string::npos);
  EXPECT_EQ(patches[0].body.find("\"content\""), std::string::npos);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(requests("PATCH", "/api/documents/d-arch").size(), 1u);

  // Nothing changed: closing sends nothing.
  hub().reset();
  Page q("d-arch");
  q.close();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(requests("PATCH", "/api/documents/d-arch").empty());
}

// Opened again while its closing save is still out, the document is read after that save: read
// before it, the page would show the text from before the last edit, and its next save would
// write over that edit.
TEST_F(EditorPageTest, ReopenedWhileItsClosingSaveIsOutItLoadsAfterIt) {
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","delayMs":1000,"times":1,"body":{"id":"d-arch",
      "workspaceId":"w-demo","parentId":null,"kind":"document","title":"Architecture notes","links":[],"position":2,
      "createdAt":1,"updatedAt":2,"content":"x"}})");
  auto gets = [] {
    std::size_t n = 0;
    for (const Req& r : requests("GET", "/api/documents/d-arch"))
      if (r.target == "/api/documents/d-arch") ++n;
    return n;
  };
  auto closed_at = std::chrono::steady_clock::now();
  {
    Page p("d-arch");
    p.set_title("Architecture notes");
    p.settle();
    closed_at = std::chrono::steady_clock::now();
    p.close();
  }
  ASSERT_EQ(wait_for_requests("PATCH", "/api/documents/d-arch", 1).size(), 1u);
  std::atomic<long long> second_get_ms{-1};
  std::thread watch([&] {
    for (int i = 0; i < 150 && second_get_ms < 0; ++i) {
      if (gets() >= 2)
        second_get_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed_at).count();
      std::this_thread::sleep_for(20ms);
    }
  });
  Page q("d-arch");
  for (int i = 0; i < 100 && q.me().load_state() != EditorPage::LoadState::Loaded; ++i) {
    std::this_thread::sleep_for(20ms);
    q.settle();
  }
  watch.join();
  EXPECT_EQ(q.me().load_state(), EditorPage::LoadState::Loaded);
  EXPECT_GE(second_get_ms.load(), 900);
}

TEST_F(EditorPageTest, OneSaveInFlightTheNextWaitsForItsAnswer) {
  hub().add_route(kSavedArch);
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","delayMs":1500,"times":1,"body":{"id":"d-arch",
      "workspaceId":"w-demo","parentId":null,"kind":"document","title":"Architecture","links":[],"position":2,
      "createdAt":1,"updatedAt":2,"content":"x"}})");
  Page p("d-arch");
  p.type_body("Z");
  // While the first save waits for the hub, the title changes and its timer fires.
  std::atomic<bool> ran{false};
  std::atomic<std::size_t> seen_in_flight{99};
  std::thread helper([&] {
    std::this_thread::sleep_for(300ms);
    p.app.dispatcher().dispatch_on_main([&] {
      p.set_title("Renamed");
      p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.save_now(cx); });
      ran = true;
    });
    for (int i = 0; i < 1000 && !ran; ++i) std::this_thread::sleep_for(5ms);  // never blocks the join
    if (!ran) return;
    std::this_thread::sleep_for(300ms);
    seen_in_flight = requests("PATCH", "/api/documents/d-arch").size();
  });
  p.app.advance_clock(450ms);
  helper.join();
  p.settle();
  p.app.advance_clock(450ms);
  p.settle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen_in_flight, 1u);  // the second save waited
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_NE(patches[0].body.find('Z'), std::string::npos);
  EXPECT_EQ(patches[0].body.find("Renamed"), std::string::npos);
  EXPECT_NE(patches[1].body.find("\"title\":\"Renamed\""), std::string::npos);
  EXPECT_EQ(patches[1].body.find("\"content\""), std::string::npos);  // the body went with the first
  EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Saved);
  EXPECT_EQ(p.saved.size(), 2u);
}

TEST_F(EditorPageTest, TypingBackToTheLoadedTextSendsNothing) {
  Page p("d-arch");
  p.type_body("Z");
  p.window->simulate_keystrokes("backspace");
  p.wait_save();
  EXPECT_TRUE(requests("PATCH", "/api/documents/d-arch").empty());
  EXPECT_EQ(p.me().save_state().kind, EditorPage::SaveState::Kind::Saved);
}

TEST_F(EditorPageTest, EnterInTheTitleGoesToTheBodyEscapeLeavesIt) {
  Page p("d-arch");
  p.window->simulate_click("editor-title");
  p.window->simulate_keystrokes("enter");
  p.settle();
  EXPECT_EQ(p.editor().read(p.app.app()).focused_index(), std::optional<std::size_t>(0));
  p.type_body(" /", 1);
  ASSERT_TRUE(p.editor().read(p.app.app()).menu());
  p.window->simulate_keystrokes("escape");  // the slash menu closes; the block keeps the caret
  p.settle();
  EXPECT_FALSE(p.editor().read(p.app.app()).menu());
  EXPECT_TRUE(p.editor().read(p.app.app()).focused_index());
  p.window->simulate_keystrokes("escape");
  p.settle();
  EXPECT_FALSE(p.editor().read(p.app.app()).focused_index());
  std::string after_escape = p.editor().read(p.app.app()).markdown();
  p.window->simulate_input("q");  // the page holds the focus now: typing edits nothing
  p.settle();
  EXPECT_EQ(p.editor().read(p.app.app()).markdown(), after_escape);
  EXPECT_EQ(after_escape.find('q'), std::string::npos);
}

TEST_F(EditorPageTest, BodyLinksAndWritingSettingsReachThePage) {
  Page p("d-arch");
  auto emit = [&](views::BlockEditorEvent e) {
    p.editor().update(p.app.app(), [&e](views::BlockEditor&, gui::Context<views::BlockEditor>& cx) { cx.emit(e); });
  };
  views::BlockEditorEvent link{views::BlockEditorEvent::Kind::OpenLink};
  link.target = "doc:6f1c2a90-0b3e-4d6a-9c1e-2b7f4e8a1d35";
  emit(link);
  emit(views::BlockEditorEvent{views::BlockEditorEvent::Kind::OpenWritingSettings});
  EXPECT_EQ(p.opened, (std::vector<state::PageLocation>{state::page::Document{"6f1c2a90-0b3e-4d6a-9c1e-2b7f4e8a1d35"},
                                                         state::page::AppSettings{state::AppSettingsSection::Writing}}));
}

TEST_F(EditorPageTest, FolderMenuMovesTheDocumentAndIgnoresARepeatClick) {
  WorkspaceDocuments scope;
  api::DocumentEntry guides, plans, arch;
  guides.id = "f-guides";
  guides.kind = api::DocumentKind::Folder;
  guides.title = "Guides";
  plans.id = "f-plans";
  plans.kind = api::DocumentKind::Folder;
  plans.title = "Plans";
  plans.parent_id = "f-guides";
  arch.id = "d-arch";
  arch.title = "Architecture";
  scope.documents = {guides, plans, arch};
  hub().add_route(R"({"method":"POST","path":"/api/documents/d-arch/move","body":{}})");
  Page p("d-arch", scope);
  auto details = details_with_folder_menu(p);
  ASSERT_TRUE(kit::open_menu_of("editor-link-menu", p.app.app()).has_value());
  EXPECT_TRUE(details.bounds_of("menu-row-Top level"));
  ASSERT_TRUE(details.bounds_of("menu-row-Guides / Plans"));
  details.simulate_click("menu-row-Guides / Plans");
  p.settle();
  details.draw();
  auto moves = requests("POST", "/api/documents/d-arch/move");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NE(moves[0].body.find("\"parentId\":\"f-plans\""), std::string::npos);
  ASSERT_EQ(p.saved.size(), 1u);
  EXPECT_EQ(p.saved[0].parent_id, std::optional<std::string>("f-plans"));
  EXPECT_EQ(p.me().scope().documents[2].parent_id, std::optional<std::string>("f-plans"));

  // A click that chose a menu item right where the menu would open again does not reopen it.
  auto b = *details.bounds_of("details-folder");
  gui::Point<gui::Pixels> anchor{b.origin.x, b.origin.y + b.size.height + gui::px(4)};
  menu::activation_wrapper({}, anchor)(gui::ClickEvent{}, details.window(), p.app.app());
  p.page.update(p.app.app(), [&](EditorPage& me, gui::Context<EditorPage>& cx) { me.open_folder_menu(details.window(), cx); });
  EXPECT_FALSE(p.me().menu_open());
  p.app.advance_clock(600ms);
  p.page.update(p.app.app(), [&](EditorPage& me, gui::Context<EditorPage>& cx) { me.open_folder_menu(details.window(), cx); });
  EXPECT_TRUE(p.me().menu_open());
}

// A move the hub refuses says why and leaves the document in its folder.
TEST_F(EditorPageTest, ARefusedMoveSaysWhyAndKeepsTheFolder) {
  WorkspaceDocuments scope;
  api::DocumentEntry guides, arch;
  guides.id = "f-guides";
  guides.kind = api::DocumentKind::Folder;
  guides.title = "Guides";
  arch.id = "d-arch";
  arch.title = "Architecture";
  arch.parent_id = "f-guides";
  scope.documents = {guides, arch};
  hub().add_route(R"({"method":"POST","path":"/api/documents/d-arch/move","status":409,"body":{"error":"folder is locked"}})");
  Page p("d-arch", scope);
  auto weak = p.page.downgrade();
  auto view = p.app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
  auto root = kit::Root::make(p.app.app(), gui::AnyView(view));
  auto details = p.app.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  p.settle();
  details.draw();
  details.simulate_click("details-folder");
  p.settle();
  details.draw();
  ASSERT_TRUE(details.bounds_of("menu-row-Top level"));
  details.simulate_click("menu-row-Top level");
  p.settle();
  details.draw();
  auto moves = requests("POST", "/api/documents/d-arch/move");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_NE(moves[0].body.find("\"parentId\":null"), std::string::npos) << moves[0].body;
  EXPECT_EQ(root.read(p.app.app()).notifications(), std::vector<gui::SharedString>{"folder is locked"});
  EXPECT_TRUE(p.saved.empty());
  EXPECT_EQ(p.me().scope().documents[1].parent_id, std::optional<std::string>("f-guides"));
}

TEST_F(EditorPageTest, ADoubleClickOnTheFolderRowLeavesItsMenuOpen) {
  WorkspaceDocuments scope;
  api::DocumentEntry guides, arch;
  guides.id = "f-guides";
  guides.kind = api::DocumentKind::Folder;
  guides.title = "Guides";
  arch.id = "d-arch";
  arch.title = "Architecture";
  scope.documents = {guides, arch};
  Page p("d-arch", scope);
  auto weak = p.page.downgrade();
  auto view = p.app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
  auto root = kit::Root::make(p.app.app(), gui::AnyView(view));
  auto details = p.app.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  p.settle();
  details.draw();
  details.simulate_click("details-folder", gui::MouseButton::Left, 1);
  p.settle();
  details.draw();
  details.simulate_click("details-folder", gui::MouseButton::Left, 2);
  p.settle();
  details.draw();
  EXPECT_TRUE(p.me().menu_open());
  EXPECT_TRUE(details.bounds_of("menu-row-Top level"));
  EXPECT_TRUE(details.bounds_of("menu-row-Guides"));
  details.simulate_keystrokes("escape");
  p.settle();
  details.draw();
  EXPECT_FALSE(p.me().menu_open());
  EXPECT_FALSE(details.bounds_of("menu-row-Top level"));
}

// The folder menu checks the folder the document is in, and "Top level" for a document in none.
TEST_F(EditorPageTest, FolderMenuChecksTheCurrentFolder) {
  api::DocumentEntry guides, plans;
  guides.id = "f-guides", guides.kind = api::DocumentKind::Folder, guides.title = "Guides";
  plans.id = "f-plans", plans.kind = api::DocumentKind::Folder, plans.title = "Plans", plans.parent_id = "f-guides";
  struct Case {
    std::optional<std::string> folder;
    std::vector<api::DocumentEntry> folders;
    std::vector<std::pair<std::string, bool>> rows;  // each row's label and whether it is checked
  };
  const Case cases[] = {
      {"f-plans", {guides, plans}, {{"Top level", false}, {"Guides", false}, {"Guides / Plans", true}}},
      {std::nullopt, {guides}, {{"Top level", true}, {"Guides", false}}},
      {std::nullopt, {}, {{"Top level", true}}},
  };
  for (const Case& c : cases) {
    WorkspaceDocuments scope;
    api::DocumentEntry arch;
    arch.id = "d-arch", arch.title = "Architecture", arch.parent_id = c.folder;
    scope.documents = c.folders;
    scope.documents.push_back(arch);
    Page p("d-arch", scope);
    auto details = details_with_folder_menu(p);
    const float scale = details.window().scale_factor();
    auto checked = [&](const gui::Bounds<gui::Pixels>& row) {
      for (const auto& s : details.scene().monochrome_sprites())
        if (const auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path.view() == "icons/check.svg") {
          gui::Point<gui::Pixels> mid{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                      gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
          if (row.contains(mid)) return true;
        }
      return false;
    };
    std::vector<std::pair<std::string, bool>> rows;
    for (const auto& [label, expected] : c.rows) {
      auto row = details.bounds_of("menu-row-" + label);
      rows.emplace_back(label, row && checked(*row));
      EXPECT_TRUE(row) << label;
    }
    EXPECT_EQ(rows, c.rows) << (c.folder ? *c.folder : "top level") << " with " << c.folders.size() << " folders";
  }
}

TEST_F(EditorPageTest, OutlineRowsBringTheirHeadingJustBelowTheTop) {
  std::string filler;
  for (int i = 0; i < 40; ++i) filler += "Paragraph " + std::to_string(i) + " of filler.\n\n";
  std::string content = "# One\n\ntext\n\n```\n# not a heading\n```\n\n" + filler + "## Two\n\n" + filler + "## Three\n\n" + filler;
  std::string escaped;
  for (char c : content) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  hub().add_route(R"({"path":"/api/documents/d-long","body":{"id":"d-long","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Long","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":")" + escaped + R"("}})");
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(900), gui::px(700)}};
  Page p("d-long", {}, options);
  auto details = p.open_details();
  ASSERT_TRUE(details.bounds_of("details-heading-2"));
  EXPECT_FALSE(details.bounds_of("details-heading-3"));  // the fenced line is no heading
  auto top_of = [&](std::size_t n) -> std::optional<float> {
    auto text = p.window->bounds_of("block-editor");
    auto heading = p.editor().read(p.app.app()).heading_bounds(n);
    if (!text || !heading) return std::nullopt;
    return (heading->origin.y - text->origin.y).value;
  };
  // Far below, then back up: each ends 24 px below the top of the text.
  for (std::size_t n : {2u, 1u}) {
    details.simulate_click("details-heading-" + std::to_string(n));
    p.settle();
    p.settle();
    auto top = top_of(n);
    ASSERT_TRUE(top) << n;
    EXPECT_NEAR(*top, 24.0f, 0.5f) << n;
  }
  EXPECT_FALSE(p.editor().read(p.app.app()).focused_index());  // a jump, not an edit
}

// A long outline does not squeeze its rows to fit the panel: each keeps its full height.
TEST_F(EditorPageTest, ALongOutlineKeepsEveryRowAtItsHeight) {
  std::string content;
  for (int i = 0; i < 40; ++i) content += (i % 2 ? "### Detail " : "## Section ") + std::to_string(i) + "\n\ntext\n\n";
  std::string escaped;
  for (char c : content) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  hub().add_route(R"({"path":"/api/documents/d-long","body":{"id":"d-long","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Long","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":")" + escaped + R"("}})");
  Page p("d-long");
  auto details = p.open_details();
  for (int n : {0, 1, 20, 39}) {
    auto row = details.bounds_of("details-heading-" + std::to_string(n));
    ASSERT_TRUE(row) << n;
    EXPECT_NEAR(row->size.height.value, 28.0f, 0.5f) << n;
  }
}

}  // namespace

namespace {

// An upload that finishes while the user writes adds its block at the end and leaves the row being
// written as it was: its caret, its focus and what undo takes back.
TEST_F(EditorPageTest, AFileAttachedWhileWritingLeavesTheRowBeingWritten) {
  std::string file = dir_ + "/notes.txt";
  std::ofstream(file) << "abc";
  hub().add_route(kSavedArch);
  hub().add_route(R"J({"method":"POST","path":"/api/documents/d-arch/attachments","body":{"id":"a1","documentId":"d-arch",
      "name":"notes.txt","size":3,"mime":"text/plain","kind":"file","url":"/api/attachments/a1",
      "embed":"![notes.txt](attachment:a1)"}})J");
  Page p("d-arch");
  const std::string before = p.editor().read(p.app.app()).doc().rows()[0].content.text;
  p.type_body("Q");
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.attach_file(cx); });
  ASSERT_TRUE(p.app.platform().answer_path_prompt(std::vector<std::filesystem::path>{file}));
  p.settle();
  p.settle();
  const views::BlockEditor& ed = p.editor().read(p.app.app());
  ASSERT_EQ(ed.doc().rows()[0].content.text, before + "Q");
  EXPECT_EQ(ed.doc().rows().back().kind.tag, blocks::Kind::Attachment);
  ASSERT_EQ(ed.focused_index(), 0u);
  EXPECT_TRUE(ed.field(0).read(p.app.app()).focus_handle().is_focused(p.window->window()));
  EXPECT_EQ(ed.field(0).read(p.app.app()).caret(), before.size() + 1);
  p.window->simulate_keystrokes("ctrl-z");
  p.settle();
  EXPECT_EQ(p.editor().read(p.app.app()).doc().rows()[0].content.text, before);
  // Saved like any edit.
  p.wait_save();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("attachment:a1"), std::string::npos);
}

// An attachment list the hub does not give leaves the embeds saying so, not that the document has
// no such attachment; the next list that comes fills them in.
TEST_F(EditorPageTest, AnAttachmentListThatFailsDoesNotCallTheEmbedsMissing) {
  hub().add_route(R"({"path":"/api/documents/d-emb","body":{"id":"d-emb","workspaceId":"w-demo","parentId":null,
      "kind":"document","title":"Embeds","links":[],"position":1,"createdAt":1,"updatedAt":1,
      "content":"![notes.txt](attachment:a1)\n"}})");
  hub().add_route(R"({"path":"/api/documents/d-emb/attachments","status":500,"body":{"error":"down"}})");
  Page p("d-emb");
  auto card = [&] {
    auto at = p.window->bounds_of("attachment-0");
    return at ? views_test::without_spaces(views_test::text_in(p.window->scene(), *at)) : std::string("(none)");
  };
  EXPECT_EQ(card().rfind("notes.txt", 0), 0u) << card();
  EXPECT_NE(card().find("couldnotbeloaded"), std::string::npos) << card();
  EXPECT_EQ(card().find("notfound"), std::string::npos) << card();
}

// The status line of attachment work: a refused upload and a failed fetch say why; a file already
// in the cache opens without a fetch and clears an earlier error.
TEST_F(EditorPageTest, AttachmentFailuresSayWhyAndACachedFileOpensAtOnce) {
  std::string cache = dir_ + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  std::string file = dir_ + "/notes.txt";
  std::ofstream(file) << "abc";
  hub().add_route(R"J({"path":"/api/documents/d-arch/attachments","body":[{"id":"a1","documentId":"d-arch",
      "name":"notes.txt","size":3,"mime":"text/plain","kind":"file","url":"/api/attachments/a1",
      "embed":"![notes.txt](attachment:a1)"}]})J");
  hub().add_route(R"({"method":"POST","path":"/api/documents/d-arch/attachments","status":413,"body":{"error":"too large"}})");
  hub().add_route(R"({"path":"/api/attachments/a1","status":404,"body":{"error":"gone"}})");
  Page p("d-arch");
  ASSERT_EQ(p.me().attachments().size(), 1u);
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.attach_file(cx); });
  ASSERT_TRUE(p.app.platform().answer_path_prompt(std::vector<std::filesystem::path>{file}));
  p.settle();
  p.settle();
  auto status = [&] { return p.me().attachment_status(); };
  ASSERT_TRUE(status());
  EXPECT_EQ(status()->first.rfind("Could not attach notes.txt: ", 0), 0u) << status()->first;
  EXPECT_NE(status()->first.find("too large"), std::string::npos) << status()->first;
  EXPECT_TRUE(status()->second);
  EXPECT_EQ(p.me().attachments().size(), 1u);

  auto open = [&](bool with_default_app) {
    p.page.update(p.app.app(), [&](EditorPage& me, gui::Context<EditorPage>& cx) { me.open_attachment("a1", with_default_app, cx); });
  };
  open(true);
  ASSERT_TRUE(status());
  EXPECT_EQ(status()->first, "Fetching notes.txt\xE2\x80\xA6");
  EXPECT_FALSE(status()->second);
  p.settle();
  p.settle();
  ASSERT_TRUE(status());
  EXPECT_EQ(status()->first.rfind("Could not get notes.txt: ", 0), 0u) << status()->first;
  EXPECT_TRUE(status()->second);
  EXPECT_TRUE(p.app.platform().opened_urls.empty());

  // In the cache: opened as it is, nothing asked, the error gone.
  std::filesystem::path cached = std::filesystem::path(cache) / "corvex" / "attachments" / "d-arch" / "a1" / "notes.txt";
  std::filesystem::create_directories(cached.parent_path());
  std::ofstream(cached) << "abc";
  std::size_t asked = requests("GET", "/api/attachments/a1").size();
  open(true);
  EXPECT_FALSE(status() && status()->first.rfind("Fetching", 0) == 0) << status()->first;
  p.settle();
  p.settle();
  EXPECT_FALSE(status());
  EXPECT_EQ(requests("GET", "/api/attachments/a1").size(), asked);
  EXPECT_EQ(p.app.platform().opened_urls, std::vector<std::string>{cached.string()});
  // Unknown ids do nothing.
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.open_attachment("nope", false, cx); });
  EXPECT_FALSE(status());
  unsetenv("XDG_CACHE_HOME");
}

TEST_F(EditorPageTest, AttachingPutsTheFileInTheBodyAndItsBlockDownloadsIt) {
  std::string dl = dir_ + "/downloads";
  setenv("XDG_DOWNLOAD_DIR", dl.c_str(), 1);
  std::string file = dir_ + "/notes.txt";
  std::ofstream(file) << "abc";
  hub().add_route(kSavedArch);
  hub().add_route(R"J({"method":"POST","path":"/api/documents/d-arch/attachments","body":{"id":"a1","documentId":"d-arch",
      "name":"notes.txt","size":3,"mime":"text/plain","kind":"file","url":"/api/attachments/a1",
      "embed":"![notes.txt](attachment:a1)"}})J");
  hub().add_route(R"({"path":"/api/attachments/a1","text":"abc"})");
  Page p("d-arch");
  p.window->simulate_click("attach-file");
  ASSERT_TRUE(p.app.platform().answer_path_prompt(std::vector<std::filesystem::path>{file}));
  p.settle();
  p.settle();
  ASSERT_EQ(p.me().attachments().size(), 1u);
  EXPECT_FALSE(p.me().attachment_status());
  EXPECT_NE(p.me().body_text(p.app.app()).find("![notes.txt](attachment:a1)"), std::string::npos);
  // The editor knows the page's attachment list: the block is the file's card with its buttons.
  p.settle();
  bool card = false;
  for (int row = 0; row < 64 && !card; ++row) card = p.window->bounds_of("attachment-download-" + std::to_string(row)).has_value();
  EXPECT_TRUE(card);
  p.wait_save();
  auto patches = requests("PATCH", "/api/documents/d-arch");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_NE(patches[0].body.find("attachment:a1"), std::string::npos);

  // The block's download: into the download folder, then shown in the file manager.
  views::BlockEditorEvent e{views::BlockEditorEvent::Kind::Attachment};
  e.target = "a1";
  p.editor().update(p.app.app(), [&e](views::BlockEditor&, gui::Context<views::BlockEditor>& cx) { cx.emit(e); });
  p.settle();
  p.settle();
  EXPECT_FALSE(p.me().attachment_status());
  ASSERT_EQ(p.app.platform().revealed.size(), 1u);
  EXPECT_EQ(p.app.platform().revealed[0], std::filesystem::path(dl) / "notes.txt");
  std::ifstream in(std::filesystem::path(dl) / "notes.txt");
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "abc");
  unsetenv("XDG_DOWNLOAD_DIR");
}

}  // namespace

namespace {

// A save that is still out when the page closes answers after the closing save: the draft it
// leaves must not outlive the closing save, or the next opening puts that older text back.
TEST_F(EditorPageTest, ASaveAnsweringAfterTheClosingSaveLeavesNoOlderDraft) {
  hub().add_route(kSavedArch);
  hub().add_route(R"({"method":"PATCH","path":"/api/documents/d-arch","status":503,"delayMs":1200,"times":1,
      "body":{"error":"hub busy"}})");
  {
    Page p("d-arch");
    p.type_body("Z");
    // While the body's save waits for the hub, the title changes and the page closes.
    std::atomic<bool> closed{false};
    std::thread helper([&] {
      std::this_thread::sleep_for(300ms);
      p.app.dispatcher().dispatch_on_main([&] {
        p.set_title("Renamed");
        p.app.app().close_window(p.window->id());
        p.sub = {};
        p.saved_sub = {};
        p.page = {};
        p.app.app().update([](gui::App&) {});
        closed = true;
      });
    });
    p.app.advance_clock(450ms);
    helper.join();
    p.app.run_until_parked();
    ASSERT_TRUE(closed);
    p.window.reset();
  }
  auto patches = wait_for_requests("PATCH", "/api/documents/d-arch", 2);
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_NE(patches[1].body.find("\"title\":\"Renamed\""), std::string::npos);
  EXPECT_NE(patches[1].body.find('Z'), std::string::npos);
  std::this_thread::sleep_for(1500ms);  // both answers are in
  EXPECT_FALSE(document_drafts::load("d-arch"));

  Page again("d-arch");
  for (int i = 0; i < 100 && again.me().load_state() != EditorPage::LoadState::Loaded; ++i) {
    std::this_thread::sleep_for(20ms);
    again.settle();
  }
  again.wait_save();
  EXPECT_EQ(requests("PATCH", "/api/documents/d-arch").size(), 2u);  // nothing older is written back
}

}  // namespace
