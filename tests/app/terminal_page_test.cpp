// The free terminal page across a restart: saved as {"kind": "terminal", "id": ...}, restored as
// the terminal page, and falling back as the page does when its terminal is gone.
#include "root_fixture.h"
#include "state/session.h"

namespace {

using namespace state::page;
using state::PageLocation;
using state::SavedPage;
namespace saved = state::saved;

class TerminalPageRestore : public RootTest {
 protected:
  void restore(const std::string& id) {
    open(session_with_page(R"({"kind": "terminal", "id": ")" + id + R"("})"));
    settle();
  }
};

TEST_F(TerminalPageRestore, ASavedTerminalOpensItsPageAndIsSavedAgain) {
  restore("ft-scratch");
  EXPECT_EQ(kind(), app::PageKind::FreeTerminal);
  EXPECT_EQ(location(), PageLocation(FreeTerminal{"ft-scratch"}));
  EXPECT_EQ(sidebar().open_target, PageLocation(FreeTerminal{"ft-scratch"}));
  EXPECT_TRUE(requested("GET /api/terminals"));
  EXPECT_TRUE(window_->bounds_of("free-terminal-header"));

  // Leaving and coming back through the sidebar writes the terminal page into the session.
  open_item(Graph{});
  settle();
  open_item(FreeTerminal{"ft-scratch"});
  settle();
  EXPECT_EQ(root().session.pages.at("w-demo"), SavedPage(saved::FreeTerminal{"ft-scratch"}));
}

TEST_F(TerminalPageRestore, AStaleIdFallsBackToAnotherTerminalOrHome) {
  restore("ft-gone");
  EXPECT_EQ(kind(), app::PageKind::FreeTerminal);
  EXPECT_EQ(location(), PageLocation(FreeTerminal{"ft-scratch"})) << "the hub's first terminal is shown";
  window_.reset();

  route(R"({"method": "GET", "path": "/api/terminals", "body": []})");
  restore("ft-gone");
  EXPECT_EQ(kind(), app::PageKind::Home);
}

}  // namespace
