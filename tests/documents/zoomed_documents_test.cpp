// The editor page, its details column and the vault's document page follow the interface zoom,
// also when it changes while they are open; the editor page's title scrolls away with the text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../remote/hub_process.h"
#include "../support/zoomed_sizes.h"
#include "api/client.h"
#include "gui/app.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/block_editor/rich_field.h"
#include "views/documents/document_page.h"
#include "views/documents/editor_page.h"

namespace {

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

using zoom_test::expect_scaled;

class ZoomedDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
  void TearDown() override {
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
  }
};

struct Editor {
  gui::TestApp app;
  gui::Entity<EditorPage> page;
  std::optional<gui::TestWindow> window;

  explicit Editor(const std::string& id) {
    kit::init(app.app(), nullptr);
    views::RichField::register_keys(app.app());
    page = EditorPage::make(app.app(), client(), id, {});
    window.emplace(zoom_test::open_in_root(app, gui::AnyView(page)));
    settle();
  }
  void settle() {
    app.run_until_parked();
    window->draw();
    window->draw();
  }
  gui::Entity<views::BlockEditor> editor() { return page.read(app.app()).block_editor(); }
  std::string block(std::size_t row) { return "block-" + std::to_string(editor().read(app.app()).field(row).id()); }
  ~Editor() { app.run_until_parked(); }
};

void serve(const std::string& content) {
  hub().add_route(R"({"path":"/api/documents/d-zoom","body":{"id":"d-zoom","workspaceId":"w-demo","parentId":null,)"
                  R"("kind":"document","title":"Zoomed","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":)" +
                  json::to_text(content) + "}}");
}

TEST_F(ZoomedDocuments, TheEditorsRowsTailAndDetailsFollowAChangeOfTheZoom) {
  serve("# Plan\n\nFirst paragraph of the plan.\n\n## Steps\n\n- [ ] ship it\n");
  for (std::uint32_t percent : {150u, 50u}) {
    Editor p("d-zoom");
    auto weak = p.page.downgrade();
    auto view = p.app.app().new_entity<DocumentDetailsView>([&](auto&) { return DocumentDetailsView(weak); });
    auto details = zoom_test::open_in_root(p.app, gui::AnyView(view));
    p.settle();
    gui::TestWindow* w = &*p.window;
    expect_scaled(p.app.app(),
                  {{w, "editor-title"}, {w, p.block(0)}, {w, p.block(1)}, {w, p.block(3)}, {w, "task-3", true},
                   {w, "block-editor-tail"}, {&details, "details-folder"}, {&details, "details-heading-1"},
                   {&details, "details-link-add", true}, {&details, "details-words"}},
                  percent, [&] {
                    p.settle();
                    details.draw();
                  });
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
}

TEST_F(ZoomedDocuments, TheTitleScrollsAwayWithTheTextAndComesBackWithTheFirstRow) {
  std::string content = "# Top\n\n";
  for (int i = 0; i < 80; ++i) content += "Paragraph " + std::to_string(i) + " of a long document.\n\n";
  serve(content);
  Editor p("d-zoom");
  auto title = p.window->bounds_of("editor-title");
  auto first = p.window->bounds_of(p.block(0));
  ASSERT_TRUE(title && first);
  EXPECT_LT(title->bottom().value, first->origin.y.value);  // above the text, in the same column
  p.window->simulate_scroll("editor-body", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-40)));
  p.settle();
  auto moved = p.window->bounds_of("editor-title");
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->origin.y.value, title->origin.y.value - 40, 1.0f);
  p.window->simulate_scroll("editor-body", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-2000)));
  p.settle();
  EXPECT_FALSE(p.window->bounds_of("editor-title"));
  // The outline's first heading is the first row: it comes back with the title above it.
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.scroll_to_heading(0, cx); });
  p.settle();
  auto back = p.window->bounds_of("editor-title");
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->origin.y.value, title->origin.y.value, 1.0f);
  EXPECT_EQ(p.editor().read(p.app.app()).focused_index(), 0u);
}

struct Vault {
  gui::TestApp app;
  gui::Entity<DocumentPage> page;
  std::optional<gui::TestWindow> window;

  explicit Vault(std::string path) {
    auto c = client();
    auto tree = c->get_vault_tree(std::nullopt);
    kit::init(app.app(), nullptr);
    page = DocumentPage::make(app.app(), c, std::nullopt, std::move(path), tree.ok() ? tree.value() : std::vector<api::VaultEntry>{}, {});
    window.emplace(zoom_test::open_in_root(app, gui::AnyView(page)));
    settle();
  }
  void settle() {
    app.run_until_parked();
    window->draw();
  }
  ~Vault() { app.run_until_parked(); }
};

TEST_F(ZoomedDocuments, TheVaultsFolderRowsFollowTheZoom) {
  Vault p("");
  ASSERT_TRUE(p.window->bounds_of("listing-meetings"));
  gui::TestWindow* w = &*p.window;
  expect_scaled(p.app.app(), {{w, "listing-meetings"}, {w, "listing-ideas.md"}}, 150, [&] { p.settle(); });
}

}  // namespace
