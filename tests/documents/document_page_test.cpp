// The vault's document page against the fixture hub's demo vault: folders, notes, breadcrumbs,
// links between notes, failed refreshes and files without a preview.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "api/client.h"
#include "gui/app.h"
#include "gui/image/image_decoder.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "theme/palette.h"
#include "views/documents/document_page.h"

namespace {

// Opens document pages on paths of the demo vault and checks what is drawn, which pages and
// addresses they ask to open, and which requests reach the hub. A Page holds its own app and
// window, records the documents asked for in opened, and settles once, so a test can look at the
// first result straight away. Tests change the hub's answers with add_route, and those routes stay
// until the hub is reset or they are deleted, so they also apply to pages made later in the same
// test. SetUp resets the shared hub, which also empties the request log that targets() reads.
corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

// Without an id the host gets the hub's own, which the page treats as a remote machine; "local"
// makes the same hub count as this computer.
std::shared_ptr<const api::ApiClient> client(const std::string& host_id = "") {
  corvex::remote::Host h;
  h.id = host_id.empty() ? hub().server_id() : host_id;
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

// Paths and queries of the logged requests that begin with the prefix, in the order of the log. A
// log that is not an array gives an empty list.
std::vector<std::string> targets(const std::string& prefix) {
  std::vector<std::string> out;
  json::Value log = hub().requests();
  if (!log.is_array()) return out;
  for (const json::Value& e : log.as_array()) {
    std::string t = e.find("target")->as_string();
    if (t.rfind(prefix, 0) == 0) out.push_back(t);
  }
  return out;
}

// Asks the hub for the tree, so the call itself ends up in the request log. A failed request gives
// an empty tree, which a page shows as an empty vault.
std::vector<api::VaultEntry> demo_tree() {
  auto r = client()->get_vault_tree(std::nullopt);
  return r.ok() ? r.value() : std::vector<api::VaultEntry>{};
}

// The app is declared first and so destroyed last, after the subscription, window and page that
// live in it. The subscription captures this, so a Page must stay where it was built.
struct Page {
  gui::TestApp app;
  gui::Entity<DocumentPage> page;
  std::optional<gui::TestWindow> window;
  std::vector<std::string> opened;  // paths of the Doc pages asked for
  gui::Subscription sub;

  Page(std::string path, std::vector<api::VaultEntry> tree, std::shared_ptr<const api::ApiClient> c = client(),
       std::map<std::string, std::string> names = {}) {
    page = DocumentPage::make(app.app(), c, std::nullopt, std::move(path), std::move(tree), std::move(names));
    sub = app.app().subscribe_entity<app::PageRequest>(page.id(), [this](gui::App&, const app::PageRequest& r) {
      // Other page requests are ignored, so opened holds document paths alone.
      if (auto* o = std::get_if<app::page_request::Open>(&r))
        if (auto* d = std::get_if<state::page::Doc>(&o->location)) opened.push_back(d->path);
    });
    auto e = page;
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }));
    settle();
  }
  // bounds_of and the scene describe the last frame, so the draw must follow the work that changes
  // the page.
  void settle() {
    app.run_until_parked();
    window->draw();
  }
  bool has(const std::string& id) { return window->bounds_of(id).has_value(); }
  // Background work finishes before the app goes.
  ~Page() { app.run_until_parked(); }
};

class DocumentPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
  }
};

TEST_F(DocumentPageTest, RootListsTheVaultAndRowsOpenTheirPaths) {
  Page p("", demo_tree());
  EXPECT_TRUE(p.has("crumb-0-Documents"));
  EXPECT_TRUE(p.has("crumb-1-"));  // the root: one crumb with an empty label
  EXPECT_TRUE(p.has("listing-meetings"));
  EXPECT_TRUE(p.has("listing-ideas.md"));
  // Each row leads with its kind's icon, 14 px in the subtle text colour.
  auto icon_in = [&p](const std::string& row) -> std::string {
    auto b = p.window->bounds_of(row);
    if (!b) return "";
    float scale = p.window->window().scale_factor();
    // Sprite bounds are in device pixels and the row's are in logical ones, hence the division by
    // the scale. The first SVG whose centre lies in the row counts as its icon; an empty string
    // means there is none.
    for (const auto& s : p.window->scene().monochrome_sprites()) {
      const auto* svg = std::get_if<gui::SvgKey>(&s.source);
      gui::Point<gui::Pixels> mid{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                  gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (!svg || !b->contains(mid)) continue;
      EXPECT_NEAR(s.bounds.size.width / scale, 14.0f, 0.5f) << row;
      EXPECT_EQ(s.color, theme::palette().fg_subtle.to_rgba()) << row;
      return svg->path.str();
    }
    return "";
  };
  EXPECT_EQ(icon_in("listing-meetings"), "icons/folder.svg");
  EXPECT_EQ(icon_in("listing-ideas.md"), "icons/document.svg");
  p.window->simulate_click("listing-meetings");
  EXPECT_EQ(p.opened, std::vector<std::string>{"meetings"});
  EXPECT_TRUE(targets("/api/vault/document").empty());  // folders are not fetched

  Page empty("", {});
  EXPECT_TRUE(empty.has("folder-empty"));
}

TEST_F(DocumentPageTest, NoteRendersAndItsWikiLinkOpensTheNote) {
  Page p("meetings/2026-12-15.md", demo_tree());
  // The path travels as one query value, so its slash is sent as %2F.
  EXPECT_EQ(targets("/api/vault/document"), std::vector<std::string>{"/api/vault/document?path=meetings%2F2026-12-15.md"});
  EXPECT_TRUE(p.has("note-meetings/2026-12-15.md-r0"));
  auto link = p.window->bounds_of("note-meetings/2026-12-15.md-b1");
  ASSERT_TRUE(link);
  // Clicks 4 px inside the block's top left corner, on the start of the link's text; the middle of
  // the block could lie beyond a short link.
  p.window->simulate_click_at(link->origin + gui::Point<gui::Pixels>{gui::px(4), gui::px(4)});
  p.settle();
  EXPECT_EQ(p.opened, std::vector<std::string>{"ideas.md"});
}

// The markdown parser reads a front-matter block as a rule and a setext heading; the page shows it
// as a table of its keys and values above the body instead.
TEST_F(DocumentPageTest, FrontMatterShowsAsATableAboveTheBody) {
  // The keys become the heading row and the values the row below, with the brackets of a list
  // taken off. A wiki link turns into an ordinary link with a "wiki:" target, the form that
  // follow_link takes.
  EXPECT_EQ(document_page::document_markdown("---\ntitle: Plan\ntags: [a, b]\n---\n# Plan\nSee [[ideas]].\n"),
            "| title | tags |\n| --- | --- |\n| Plan | a, b |\n\n# Plan\nSee [ideas](wiki:ideas).\n");
  EXPECT_EQ(document_page::document_markdown("No front matter, [[ideas]]."), "No front matter, [ideas](wiki:ideas).");
  // A block without keys gives no table at all.
  EXPECT_EQ(document_page::document_markdown("---\n---\nbody"), "body");

  Page p("ideas.md", demo_tree());
  std::string shown = p.window ? scene_text(*p.window) : "";
  EXPECT_NE(shown.find("Releaseplan"), std::string::npos) << shown;
  // A table shows the key without its colon, so "title:" would mean that the block was drawn as
  // plain text.
  EXPECT_EQ(shown.find("title:"), std::string::npos) << shown;
}

TEST_F(DocumentPageTest, LinksResolveOrLeaveOnlyForWebAndMail) {
  Page p("meetings/2026-12-15.md", demo_tree());
  p.page.update(p.app.app(), [](DocumentPage& me, gui::Context<DocumentPage>& cx) {
    // Relative to the note's folder, "meetings", this leads to ideas.md at the root. It is the
    // only one of the six that opens a page.
    me.follow_link("../ideas.md", cx);
    me.follow_link("#section", cx);
    // No note in the tree has this name, so the link does nothing.
    me.follow_link("wiki:Nowhere", cx);
    me.follow_link("https://example.test/x", cx);
    // Schemes other than web and mail go neither to the page nor to the system, so a note cannot
    // open local files or start other programs.
    me.follow_link("file:///etc/passwd", cx);
    me.follow_link("vscode://open", cx);
  });
  EXPECT_EQ(p.opened, std::vector<std::string>{"ideas.md"});
  EXPECT_EQ(p.app.platform().opened_urls, std::vector<std::string>{"https://example.test/x"});
}

TEST_F(DocumentPageTest, WorkspacePrefixNamesTheCrumbAndTheRequest) {
  hub().add_route(R"({"path":"/api/vault/document","status":404,"body":{"error":"not found"}})");
  // The "@alpha" part leaves the path and becomes the workspace of the request. The crumbs then
  // read Documents, Alpha (from the names map), notes and a.md, numbered 0 to 3.
  Page p("@alpha/notes/a.md", {}, client(), {{"alpha", "Alpha"}});
  EXPECT_EQ(targets("/api/vault/document"),
            std::vector<std::string>{"/api/vault/document?path=notes%2Fa.md&workspace=alpha"});
  EXPECT_TRUE(p.has("crumb-1-Alpha"));
  EXPECT_TRUE(p.has("crumb-3-a.md"));
  // A 404 has its own message, apart from the "document-failed" shown for other errors.
  EXPECT_TRUE(p.has("document-missing"));
  EXPECT_EQ(p.page.read(p.app.app()).workspace(), std::optional<std::string>("alpha"));
}

TEST_F(DocumentPageTest, AFailedRefreshKeepsTheNote) {
  Page p("ideas.md", demo_tree());
  ASSERT_TRUE(std::holds_alternative<document_page::Text>(p.page.read(p.app.app()).content()));
  hub().add_route(R"({"path":"/api/vault/document","status":500,"body":{"error":"boom"}})");
  // The page reloads on a change of the vault, but only after a short delay, which the clock below
  // is moved past.
  changes::bump(changes::ChangeTopic::Vault);
  p.app.advance_clock(std::chrono::milliseconds(300));
  p.settle();
  // The first load and the refresh: the second request shows that the failure did happen and the
  // note was kept in spite of it.
  EXPECT_EQ(targets("/api/vault/document").size(), 2u);
  EXPECT_TRUE(std::holds_alternative<document_page::Text>(p.page.read(p.app.app()).content()));
  EXPECT_FALSE(p.has("document-failed"));

  // The route with status 500 still stands. This page has no earlier text to keep, so it shows the
  // failure.
  Page first("ideas.md", demo_tree());
  EXPECT_TRUE(first.has("document-failed"));
}

TEST_F(DocumentPageTest, AFileThatCannotBeLoadedSaysWhyInPlainWords) {
  struct Case {
    const char* route;
    const char* says;
  };
  const Case cases[] = {
      {R"({"path":"/api/vault/document","status":500,"body":{"error":"boom"}})", "Couldnotloadthisfile:theserverdidnotanswer."},
      {R"({"path":"/api/vault/document","body":{"path":"ideas.md"}})", "Couldnotloadthisfile:theserver'sanswercouldnotberead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // Removes the route of the previous case, so that only the one added next can answer.
    hub().control("DELETE", "/__fixture/routes");
    hub().add_route(c.route);
    Page p("ideas.md", demo_tree());
    ASSERT_TRUE(p.has("document-failed"));
    std::string shown = scene_text(*p.window, "document-failed");
    std::erase(shown, '\n');
    std::erase(shown, ' ');
    EXPECT_EQ(shown, c.says);
  }
}

TEST_F(DocumentPageTest, FilesWithoutPreviewOfferADownloadOnlyForThisComputer) {
  // The download link is built on this address, so it must be set before the click.
  setenv("CX_WEB_URL", "http://web.test:1", 1);
  std::vector<api::VaultEntry> docs{api::VaultFolder{"docs", "docs", {api::VaultFile{"docs/report final.pdf", "report final.pdf"}}},
                                    api::VaultFile{"report.pdf", "report.pdf"}};
  Page local("docs/report final.pdf", docs, client("local"));
  EXPECT_TRUE(local.has("no-preview"));
  local.window->simulate_click("download");
  EXPECT_EQ(local.app.platform().opened_urls,
            std::vector<std::string>{"http://web.test:1/api/vault/raw?path=docs%2Freport%20final.pdf"});
  // Same kind of file, but the host has the hub's id instead of "local", so no download is
  // offered.
  Page remote("report.pdf", docs, client());
  EXPECT_TRUE(remote.has("no-preview"));
  EXPECT_FALSE(remote.has("download"));
  unsetenv("CX_WEB_URL");
  // Both trees were written by hand and the download was handed to the system as a link, so the
  // pages themselves asked the hub for nothing under the vault.
  EXPECT_TRUE(targets("/api/vault/").empty());
}

// The page restored at a start, or kept across a switch of workspace, draws before the sidebar has
// the vault's tree: a folder is not taken for a file without a preview meanwhile.
TEST_F(DocumentPageTest, AFolderOpenedBeforeTheTreeArrivesOffersNoDownload) {
  // With an empty tree the page cannot tell whether "meetings" is a folder or a file, so it must
  // show neither a listing nor a download.
  Page p("meetings", {}, client("local"));
  EXPECT_FALSE(p.has("no-preview"));
  EXPECT_FALSE(p.has("download"));
  EXPECT_FALSE(p.has("listing-meetings/2026-12-15.md"));
  p.page.update(p.app.app(), [](DocumentPage& d, gui::Context<DocumentPage>& c) { d.set_tree(demo_tree(), c); });
  p.settle();
  EXPECT_FALSE(p.has("no-preview"));
  EXPECT_TRUE(p.has("listing-meetings/2026-12-15.md"));
  EXPECT_TRUE(targets("/api/vault/document").empty());
}

// Packs three bytes into 24 bits and writes them as four groups of six. At the end the absent
// bytes count as zero and their places are written as '=': the single byte 77 gives indexes 19 and
// 16, so "TQ==". Empty input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    std::uint32_t v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < in.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? abc[v & 63] : '=';
  }
  return out;
}

// An image is drawn at its own size, at most 640 px high and as wide as the column, keeping its shape.
TEST_F(DocumentPageTest, ImagesKeepTheirShapeWithinTheColumn) {
  struct Case {
    int w, h;
    float window;
    float drawn_w, drawn_h;
  } cases[] = {
      {200, 100, 1200, 200, 100},  // fits: its own size
      {100, 1280, 1200, 50, 640},  // too high: 640 px high
      {600, 300, 400, 336, 168},   // too wide: the column (400 less 2 x 32 px padding)
  };
  for (const Case& c : cases) {
    // Drops the route of the previous picture, so each case is served its own.
    hub().reset();
    gui::RenderImage pic;
    pic.size = {c.w, c.h};
    // Four bytes a pixel. The cast comes first so that the multiplication is done in size_t and
    // not in int.
    pic.rgba.assign(static_cast<std::size_t>(c.w) * c.h * 4, 200);
    auto png = gui::encode_png(pic);
    ASSERT_TRUE(png.ok());
    hub().add_route(R"({"path":"/api/vault/raw","contentType":"image/png","base64":")" + base64(png.value()) + R"("})");
    gui::TestApp app;
    auto page = DocumentPage::make(app.app(), client(), std::nullopt, "pic.png", {}, {});
    gui::WindowOptions o;
    o.bounds = gui::Bounds<gui::Pixels>{{}, {gui::px(c.window), gui::px(800)}};
    auto window = app.open_window([page](gui::Window&, gui::App&) { return gui::AnyView(page); }, o);
    app.run_until_parked();
    window.draw();
    ASSERT_TRUE(std::holds_alternative<document_page::Image>(page.read(app.app()).content())) << c.w;
    float scale = window.window().scale_factor();
    std::optional<gui::Bounds<float>> drawn;
    // Finds the picture by its source type and reads the size at which it was really drawn, in
    // device pixels.
    for (const auto& s : window.scene().polychrome_sprites())
      if (std::holds_alternative<std::shared_ptr<const gui::RenderImage>>(s.source)) drawn = s.bounds;
    ASSERT_TRUE(drawn) << c.w;
    // Both sides shrink by the same factor: 1280 to 640 halves the width of 100 to 50, and 600 to
    // 336 is 0.56, which takes 300 to 168.
    EXPECT_NEAR(drawn->size.width / scale, c.drawn_w, 1.0f) << c.w << "x" << c.h;
    EXPECT_NEAR(drawn->size.height / scale, c.drawn_h, 1.0f) << c.w << "x" << c.h;
    app.run_until_parked();
  }
}

TEST_F(DocumentPageTest, Extensions) {
  using document_page::ExtensionList;
  // Extensions match whatever their case, and the text and image lists are separate.
  EXPECT_TRUE(document_page::has_extension("A.MD", ExtensionList::Text));
  EXPECT_TRUE(document_page::has_extension("c.yml", ExtensionList::Text));
  EXPECT_FALSE(document_page::has_extension("c.yml", ExtensionList::Image));
  EXPECT_TRUE(document_page::has_extension("p.JPEG", ExtensionList::Image));
  // The whole extension must be in the list; "markdown" is not, although "md" is.
  EXPECT_FALSE(document_page::has_extension("notes.markdown", ExtensionList::Text));
}

}  // namespace
