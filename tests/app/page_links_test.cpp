// Page links in the window: a middle click or "Open in new tab" on an element that stands for a
// page opens that page in a new app tab of the window's root view.
#include "root_fixture.h"

namespace {

class PageLinks : public RootTest {
 protected:
  std::vector<state::SavedPage> tab_pages() {
    std::vector<state::SavedPage> out;
    for (const auto& t : root().session.app_tabs.tabs) out.push_back(t.location.page);
    return out;
  }
};

TEST_F(PageLinks, MiddleClickAndOpenInNewTabOpenTheLinkedPageInANewAppTab) {
  open(session_with_page(R"({"kind": "list", "list": "agents"})"));
  ASSERT_EQ(kind(), app::PageKind::Listing);
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("crumb-0-Home"));
  window_->simulate_click("crumb-0-Home", gui::MouseButton::Middle);
  settle();
  auto pages = tab_pages();
  ASSERT_EQ(pages.size(), 2u);  // the page left keeps a tab of its own
  EXPECT_EQ(pages[0], state::SavedPage(state::saved::List{"agents"}));
  EXPECT_EQ(pages[1], state::SavedPage(state::saved::Home{}));

  open_item(state::page::List{state::SidebarSection::Agents});
  settle();
  window_->draw();
  window_->simulate_click("crumb-1-Agents", gui::MouseButton::Right);
  settle();
  window_->draw();
  window_->simulate_click("menu-row-Open in new tab");
  settle();
  pages = tab_pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages.back(), state::SavedPage(state::saved::List{"agents"}));
}

// Ctrl-click on an issue row opens the issue in a new app tab, as a middle click does; the issues
// page keeps its own tab.
TEST_F(PageLinks, CtrlClickOnAnIssueRowOpensItInANewAppTab) {
  open(session_with_page(R"({"kind": "issues", "view": "active"})"));
  ASSERT_EQ(kind(), app::PageKind::Issues);
  const std::string title = "issue-title-status:todo/i-2";
  ASSERT_TRUE(wait_shown(title));
  window_->simulate_click(title, gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  settle();
  auto pages = tab_pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], state::SavedPage(state::saved::Issues{"active"}));
  EXPECT_EQ(pages[1], state::SavedPage(state::saved::Issue{"i-2"}));
  EXPECT_EQ(root().session.app_tabs.active, root().session.app_tabs.tabs[1].id);
}

}  // namespace

namespace {

class DragGhost : public RootTest {};

// The ghost of a page link stays under the pointer however wide the element it was taken from:
// a full-width issue row grabbed near its right end, and a tab of the workbench.
TEST_F(DragGhost, TheGhostOfADraggedLinkIsUnderThePointer) {
  open(session_with_page(R"({"kind": "issues", "view": "active"})"));
  ASSERT_EQ(kind(), app::PageKind::Issues);
  const std::string row = "issue-row-status:in_progress/i-1";
  for (int i = 0; i < 200 && !window_->bounds_of(row); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  auto bounds = window_->bounds_of(row);
  ASSERT_TRUE(bounds);
  gui::Point<gui::Pixels> from{bounds->right() - gui::px(20), bounds->origin.y + bounds->size.height / 2.0f};
  gui::Point<gui::Pixels> to{from.x - gui::px(200), from.y + gui::px(120)};
  window_->simulate_drag_to(from, to, /*release=*/false);
  auto ghost = window_->bounds_of("page-ghost");
  ASSERT_TRUE(ghost) << "a drag of the row shows its ghost";
  EXPECT_LT(ghost->size.width.value, bounds->size.width.value / 2) << "the ghost is a small label";
  EXPECT_TRUE(ghost->contains(to)) << "ghost at x " << ghost->origin.x.value << ", pointer at " << to.x.value;
  window_->simulate_keystrokes("escape");
  EXPECT_FALSE(window_->bounds_of("page-ghost"));
}

}  // namespace
