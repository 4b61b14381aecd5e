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

}  // namespace
