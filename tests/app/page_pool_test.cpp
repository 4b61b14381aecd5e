// Leaving the workbench hands the pool an empty screen: its terminals hide and the views past the
// pool's limit are let go.
#include "root_fixture.h"
#include "views/terminal/pool.h"

namespace {

// An empty view, enough to fill a chat's place in the pool.
struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div(); }
};

class PagePoolTest : public RootTest {};

TEST_F(PagePoolTest, LeavingTheWorkbenchHidesItsTerminalsAndKeepsEightViews) {
  open(session_with_page(R"({"kind": "space", "space": "s-web", "tab": "t-web-1", "pane": "p-web-shell"})"));
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  std::shared_ptr<views::TerminalPool> pool = app::terminal_pool(t_.app());
  const views::PooledView* held = nullptr;
  for (int i = 0; i < 100 && !(held = pool->get("shell:p-web-shell")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_TRUE(held && held->terminal());
  // Copies the handle, so the terminal can still be asked for its visibility after the pool
  // changes and held may no longer point to a view.
  auto shell = *held->terminal();
  EXPECT_TRUE(shell.read(t_.app()).visible());
  auto add_chats = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      pool->add("chat:c" + std::to_string(i), views::PooledView{views::PooledView::Chat{
                                                  gui::AnyView(t_.app().new_entity<Blank>([](gui::Context<Blank>&) { return Blank{}; }))}});
  };
  // Chats seen earlier elsewhere, more recent than the shell.
  add_chats(0, 6);
  open_item(state::page::Home{});
  EXPECT_EQ(kind(), app::PageKind::Home);
  // The shell and six chats make 7, under the limit of eight, so leaving only hides the terminal
  // and drops nothing.
  EXPECT_EQ(pool->size(), 7u);
  EXPECT_FALSE(shell.read(t_.app()).visible());

  add_chats(6, 9);
  // Adding does not trim: 7 + 3 stays 10 until the next page change, which drops the two least
  // recent, the shell and c0, and keeps c1 to c8.
  ASSERT_EQ(pool->size(), 10u);
  open_item(state::page::Graph{});
  EXPECT_EQ(pool->size(), 8u);
  EXPECT_FALSE(pool->get("shell:p-web-shell")) << "the least recent views go first";
  EXPECT_FALSE(pool->get("chat:c0"));
  EXPECT_TRUE(pool->get("chat:c8"));
}

}  // namespace
