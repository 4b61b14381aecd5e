// The editor page, its details column, the vault's document page and the graph page follow the
// interface zoom, also when it changes while they are open; the editor page's title scrolls away
// with the text.
#include <gtest/gtest.h>

#include <filesystem>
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
#include "views/documents/graph_page.h"

namespace {

// The hub starts on the first call and the same process then serves the whole test binary. The
// static is a pointer that is never deleted, so no destructor runs for it at exit; state left in
// the hub has to be cleared between tests instead.
corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

// Builds a new connection on each call from the running hub's id, address and token, so the hub
// must be up first; the fixture's SetUp checks that before a test body gets here.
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
    // The process outlives the test, so whatever an earlier test added is cleared here rather than
    // by a restart.
    hub().reset();
  }
  // The percentage is set in the zoom state and in the theme separately, so both go back to 100.
  // TearDown also runs after a failed ASSERT, which would skip a reset at the end of a test body.
  void TearDown() override {
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
  }
};

// An editor page in a window of its own. The constructor's order matters: the kit and the field's
// keys are set up before the page exists, and the page before the window that shows it. On the way
// out the destructor first runs queued work while page and window still live; the members then go
// in reverse order, the app last.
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
  // Queued work runs before the drawing, so bounds read afterwards belong to the loaded document
  // and not to a page still waiting for the hub.
  void settle() {
    app.run_until_parked();
    window->draw();
    window->draw();
  }
  gui::Entity<views::BlockEditor> editor() { return page.read(app.app()).block_editor(); }
  // Turns a row's position into the name of its drawn element. The name carries the field's own
  // id, not the position, so it has to be read from the editor.
  std::string block(std::size_t row) { return "block-" + std::to_string(editor().read(app.app()).field(row).id()); }
  ~Editor() { app.run_until_parked(); }
};

// Makes the hub answer for one document with the given text. to_text quotes and escapes the
// content, so its newlines are valid inside the JSON; the closing "}}" ends the body and then the
// route.
void serve(const std::string& content) {
  hub().add_route(R"({"path":"/api/documents/d-zoom","body":{"id":"d-zoom","workspaceId":"w-demo","parentId":null,)"
                  R"("kind":"document","title":"Zoomed","links":[],"position":1,"createdAt":1,"updatedAt":1,"content":)" +
                  json::to_text(content) + "}}");
}

// The text gives heading, paragraph, heading and task as rows 0 to 3, which is why the task is
// looked up as "task-3". A new Editor per percentage means each page opens at 100 and meets the
// change while open.
TEST_F(ZoomedDocuments, TheEditorsRowsTailAndDetailsFollowAChangeOfTheZoom) {
  serve("# Plan\n\nFirst paragraph of the plan.\n\n## Steps\n\n- [ ] ship it\n");
  for (std::uint32_t percent : {150u, 50u}) {
    Editor p("d-zoom");
    // The details column gets a weak handle to the page, so it does not keep the page alive, and
    // is shown in a second window.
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
                    // settle draws the page's window alone; the details window needs its own draw,
                    // or its bounds would still be those of the old zoom.
                    p.settle();
                    details.draw();
                  });
    // TearDown comes only after both rounds, so the zoom is put back here for the next Editor to
    // open at 100.
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
}

TEST_F(ZoomedDocuments, TheTitleScrollsAwayWithTheTextAndComesBackWithTheFirstRow) {
  std::string content = "# Top\n\n";
  // Eighty paragraphs make the text far taller than the window, so the later scroll by 2000 pixels
  // can push the title out of view.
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
  // An element that is no longer drawn has no bounds, so the empty result shows that the title has
  // left the view with the text.
  EXPECT_FALSE(p.window->bounds_of("editor-title"));
  // The outline's first heading is the first row: it comes back with the title above it.
  p.page.update(p.app.app(), [](EditorPage& me, gui::Context<EditorPage>& cx) { me.scroll_to_heading(0, cx); });
  p.settle();
  auto back = p.window->bounds_of("editor-title");
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->origin.y.value, title->origin.y.value, 1.0f);
  EXPECT_EQ(p.window->bounds_of(p.block(0))->origin.y, first->origin.y);
}

// The vault's document page in a window. The tree is fetched before the page is made and handed to
// it; if that request fails the page gets an empty list instead.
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

// The empty path opens the vault's top folder, whose rows are named after their entries: one
// folder and one Markdown file are measured.
TEST_F(ZoomedDocuments, TheVaultsFolderRowsFollowTheZoom) {
  Vault p("");
  ASSERT_TRUE(p.window->bounds_of("listing-meetings"));
  gui::TestWindow* w = &*p.window;
  expect_scaled(p.app.app(), {{w, "listing-meetings"}, {w, "listing-ideas.md"}}, 150, [&] { p.settle(); });
}

// The graph page in a window, with its state file in a temporary folder named after the process
// id, so that test processes running side by side do not share it.
struct Graph {
  gui::TestApp app;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zoomed-graph-" + std::to_string(::getpid()));
  gui::Entity<GraphPage> page;
  std::optional<gui::TestWindow> window;

  Graph() {
    kit::init(app.app(), nullptr);
    page = GraphPage::make(app.app(), client(), std::string("w-t"), std::nullopt, dir / "corvex-desktop.graph.json");
    window.emplace(zoom_test::open_in_root(app, gui::AnyView(page)));
    settle();
  }
  // Work that the first draw queues runs before the second one, so the picture and camera read
  // afterwards are up to date.
  void settle() {
    app.run_until_parked();
    window->draw();
    app.run_until_parked();
    window->draw();
  }
  // The label under the space node: its text size and how far below the node's edge it starts.
  struct Label {
    float size = 0, gap = 0;
  };
  // Finds the label by its drawn glyphs. The node's lower edge is its centre on screen plus its
  // radius times the view's scale; glyphs that start below it, outside legend and card, count as
  // the label. With the edge at 100 and glyph tops at 104 and 106, the gap is 4.
  Label space_label() {
    window->draw();
    const auto& pg = page.read(app.app());
    const auto& st = pg.picture()->layout.states[0];
    const auto& view = *pg.camera()->view;
    const auto centre = view.to_screen({st.x, st.y});
    const float edge = centre.y + pg.picture()->radii[0] * view.scale;
    const auto legend = window->bounds_of("graph-legend"), card = window->bounds_of("graph-empty-card");
    const float scale = window->window().scale_factor();
    // The huge gap lets the first glyph win the minimum. If no glyph qualifies the size stays 0,
    // which the caller's ASSERT_GT catches.
    Label out{0, 1e9f};
    for (const auto& sp : window->scene().monochrome_sprites()) {
      const auto* g = std::get_if<gui::RenderGlyphParams>(&sp.source);
      if (!g) continue;
      // Sprites are placed in device pixels while the edge is in the window's own pixels, so
      // positions are divided by the scale factor before they are compared.
      const float top = sp.bounds.origin.y / scale;
      gui::Point<gui::Pixels> c{gui::px((sp.bounds.origin.x + sp.bounds.size.width / 2) / scale),
                                gui::px((sp.bounds.origin.y + sp.bounds.size.height / 2) / scale)};
      if ((legend && legend->contains(c)) || (card && card->contains(c)) || top < edge) continue;
      out.size = std::max(out.size, g->font_size);
      out.gap = std::min(out.gap, top - edge);
    }
    return out;
  }
  // Queued work runs before the folder is removed, so that work does not find its folder gone.
  ~Graph() {
    app.run_until_parked();
    std::filesystem::remove_all(dir);
  }
};

TEST_F(ZoomedDocuments, TheGraphPagesLegendCardAndLabelsFollowTheZoom) {
  // A graph without documents: the legend, the card offering a new one, and a space's label.
  hub().add_route(R"({"method":"GET","path":"/api/graph","query":{"workspace":"w-t"},"body":{"nodes":[)"
                  R"({"id":"s1","kind":"space","label":"Web","workspaceId":"w-t","degree":0}],"edges":[]}})");
  for (std::uint32_t percent : {150u, 50u}) {
    Graph p;
    ASSERT_TRUE(p.window->bounds_of("legend-Spaces"));
    const Graph::Label label = p.space_label();
    ASSERT_GT(label.size, 0);
    gui::TestWindow* w = &*p.window;
    expect_scaled(p.app.app(),
                  {{w, "graph-legend", true}, {w, "legend-Spaces"}, {w, "graph-empty-card", true}, {w, "graph-new-document", true}},
                  percent, [&] { p.settle(); });
    // 150 gives the factor 1.5 and 50 gives 0.5. The page is still at the new zoom here, so the
    // second measurement can be held against the first; the gap, read from glyph boxes, gets a
    // whole pixel of tolerance.
    const float f = static_cast<float>(percent) / 100.0f;
    const Graph::Label now = p.space_label();
    EXPECT_NEAR(now.size, label.size * f, 0.01f) << percent;
    EXPECT_NEAR(now.gap, label.gap * f, 1.0f) << percent;
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
}

}  // namespace
