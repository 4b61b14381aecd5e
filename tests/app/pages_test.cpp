// The pages with views of their own as the root builds them: each asks the hub for its data,
// and the root answers their events.
#include "root_fixture.h"
#include "views/terminal/page.h"
#include "views/terminal/pool.h"

namespace {

using namespace state::page;
using state::PageLocation;

// Drives the root through page openings and view events, then checks what follows: hub requests,
// the saved layout, change counters, the page shown and which pooled terminals are visible. SetUp
// already opens a session, so a test that needs a different one has to use RootTest directly.
// After an opening, settle() lets pending work finish and draw() lays the page out; element bounds
// and terminal visibility are read only after the steps they depend on.
class Pages : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  }
  // rfind with position 0 matches only at the start of the entry, so "GET /api/terminals" is also
  // found when the logged request goes on after it.
  bool requested_prefix(const std::string& prefix) {
    for (const auto& r : requests())
      if (r.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(Pages, EachPageAsksTheHubForItsData) {
  struct Row {
    PageLocation location;
    app::PageKind kind;
    std::string request;
  };
  using K = app::PageKind;
  for (const Row& row : {Row{Space{"s-web"}, K::Workbench, "GET /api/spaces/s-web/tabs"},
                         Row{FreeTerminal{"ft-scratch"}, K::FreeTerminal, "GET /api/terminals"},
                         Row{Document{"d-setup"}, K::Editor, "GET /api/documents/d-setup"},
                         Row{Doc{"notes/a.md"}, K::Document, "GET /api/vault"},
                         Row{Issue{"i-2"}, K::Issue, "GET /api/issues/i-2"}}) {
    SCOPED_TRACE(row.request);
    // Each row starts from Home with an emptied log. Settling before clear_log() keeps late
    // requests of the previous row from being counted for this one.
    open_item(Home{});
    settle();
    clear_log();
    open_item(row.location);
    settle();
    EXPECT_EQ(kind(), row.kind);
    EXPECT_TRUE(requested_prefix(row.request));
    window_->draw();
    // The page's element id is "page." followed by the name of its kind, and it has bounds only
    // once the window has drawn it.
    EXPECT_TRUE(window_->bounds_of("page." + std::string(app::page_kind_name(row.kind))));
  }
}

TEST_F(Pages, TheWorkbenchsEventsReachTheLayoutTheSidebarAndOtherPages) {
  open_item(Space{"s-web"});
  settle();
  namespace ev = views::workbench::event;
  // Hands the event straight to the root's handler, so only the root's answer is tested, not how
  // the workbench comes to raise it.
  auto send = [&](views::workbench::WorkbenchEvent e) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.on_workbench_event(e, w, c); });
    settle();
  };
  send(ev::DetailsOpen{false});
  send(ev::DetailsWidth{true, 400});
  // The layout is loaded from the files again, which shows that both events were written to disk
  // and not just kept in memory.
  auto layout = state::ClientLayout::load(dir_ / "layout.json", dir_ / "state.json");
  EXPECT_EQ(layout.details_open, std::optional<bool>(false));
  EXPECT_EQ(layout.details_width, std::optional<float>(400));

  std::uint32_t reloads = root().sidebar_reloads;
  send(ev::Changed{});
  // Compared with the value read just before, since opening the window may already have caused
  // reloads.
  EXPECT_EQ(root().sidebar_reloads, reloads + 1);

  send(ev::OpenDocument{"d-setup"});
  EXPECT_EQ(location(), PageLocation(Document{"d-setup"}));
}

TEST_F(Pages, LeavingTheWorkbenchHidesItsPooledTerminals) {
  // Lists the keys of the pooled terminals that are visible, in the pool's order. A key can be
  // without a terminal, hence the null test before it is read.
  auto shown_terminals = [&] {
    std::vector<std::string> out;
    auto pool = app::terminal_pool(t_.app());
    for (const auto& key : pool->keys().order)
      if (const auto* t = pool->get(key)->terminal(); t && t->read(t_.app()).visible()) out.push_back(key);
    return out;
  };
  open_item(Space{"s-web"});
  settle();
  window_->draw();
  ASSERT_FALSE(shown_terminals().empty()) << "the demo space shows a terminal";
  // A free terminal page draws its own terminal, never a pooled one.
  for (PageLocation away : {PageLocation(Graph{}), PageLocation(FreeTerminal{"ft-scratch"})}) {
    open_item(away);
    settle();
    window_->draw();
    EXPECT_TRUE(shown_terminals().empty()) << away.index();
    // Going back to the workbench makes its terminals visible again; otherwise the second page
    // away would start with none shown and its check would prove nothing.
    open_item(Space{"s-web"});
    settle();
    window_->draw();
    EXPECT_FALSE(shown_terminals().empty());
  }
}

TEST_F(Pages, SwitchingToAWorkbenchLeavesThePooledTerminalsToIt) {
  auto shown_terminals = [&] {
    std::vector<std::string> out;
    auto pool = app::terminal_pool(t_.app());
    for (const auto& key : pool->keys().order)
      if (const auto* t = pool->get(key)->terminal(); t && t->read(t_.app()).visible()) out.push_back(key);
    return out;
  };
  open_item(Space{"s-web"});
  settle();
  window_->draw();
  const auto before = shown_terminals();
  ASSERT_FALSE(before.empty());
  // The switch itself hides nothing: the workbench shown next names its own terminals when it draws.
  sidebar_event(sidebar::OpenSpace{"s-api", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_EQ(location(), PageLocation(Space{"s-api"}));
  // Read before any draw, so the list must be exactly the old one; hiding the terminals during the
  // switch would fail here.
  EXPECT_EQ(shown_terminals(), before);
  window_->draw();
  const auto after = shown_terminals();
  // After the draw s-api may show terminals of its own, so the check is that no old key remains,
  // not that the list is empty.
  for (const auto& key : before) EXPECT_EQ(std::count(after.begin(), after.end(), key), 0) << key;
}

TEST_F(Pages, AFreeTerminalPageWithoutATerminalGoesHome) {
  open_item(FreeTerminal{"ft-scratch"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::FreeTerminal);
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    // Showing without a value reports that the page has no terminal left to show; the root answers
    // by leaving for Home.
    me.on_free_terminal_event(views::FreeTerminalEvent{views::FreeTerminalEvent::Showing{std::nullopt}}, w, c);
  });
  EXPECT_EQ(kind(), app::PageKind::Home);
}

TEST_F(Pages, ASavedDocumentMovesTheDocumentsTopic) {
  // The counter is read first and only its step is checked, as earlier saves may have moved it.
  auto before = changes::counter(changes::ChangeTopic::Documents);
  with([](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) {
    me.handle_page_request(app::page_request::DocumentSaved{"d-setup"}, w, c);
  });
  EXPECT_EQ(changes::counter(changes::ChangeTopic::Documents), before + 1);
}

}  // namespace

namespace {

// Built on RootTest because the session to restore must be given to open(), which the Pages
// fixture has already called by the time a test body runs.
TEST_F(RootTest, ARestoredSessionOpensItsRealPage) {
  open(session_with_page(R"({"kind": "document", "id": "d-setup"})"));
  EXPECT_EQ(kind(), app::PageKind::Editor);
  EXPECT_EQ(location(), state::PageLocation(state::page::Document{"d-setup"}));
  // Restoring looks the document up by its id as well as loading it; both requests must be in the
  // log, in either order.
  EXPECT_TRUE(requested("GET /api/locate/document/d-setup"));
  EXPECT_TRUE(requested("GET /api/documents/d-setup"));
}

}  // namespace
