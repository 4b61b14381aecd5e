// The root's two context panels: they follow the workbench's focused pane, show nothing on other
// pages, and the page panel's events reach the pages they name.
#include "../app/root_fixture.h"
#include "views/context_panel/app_link.h"
#include "views/context_panel/panel.h"
#include "views/app/window_frame.h"

namespace {

using state::PageLocation;
namespace page = state::page;

class ContextWiring : public RootTest {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    open(R"({"workspace": "w-demo", "pages": {}})");
  }
  const context_panel::ContextPanel& page_panel() { return context_panel::page_panel(root().context_panels)->read(t_.app()); }
  const context_panel::ContextPanel& details_panel() { return context_panel::details_panel(root().context_panels)->read(t_.app()); }
  void show(PageLocation location) {
    with([&](app::CorvexApp& me, gui::Window& w, gui::Context<app::CorvexApp>& c) { me.open_item(location, w, c); });
    settle();
  }
};

TEST_F(ContextWiring, BothPanelsFollowTheFocusedAgentAndLetGoOnOtherPages) {
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  ASSERT_TRUE(details_panel().pane);
  EXPECT_EQ(details_panel().pane->conversation_id, std::optional<std::string>("c-rate"));
  EXPECT_EQ(details_panel().pane->steps.size(), 4u);
  ASSERT_TRUE(page_panel().pane);
  EXPECT_EQ(page_panel().pane->space_id, "s-api");
  EXPECT_TRUE(root().frame.read(t_.app()).page_wants_context);
  // The workbench's details panel draws the panel's details.
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("details-panel"));
  EXPECT_TRUE(window_->bounds_of("details-scroll"));

  show(PageLocation(page::Home{}));
  EXPECT_FALSE(details_panel().pane);
  EXPECT_FALSE(page_panel().pane);
  EXPECT_FALSE(root().frame.read(t_.app()).page_wants_context);
}

TEST_F(ContextWiring, APanelEventOpensItsPageAndATabChangeIsKeptInTheLayout) {
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  auto panel = *context_panel::page_panel(root().context_panels);
  t_.app().update([&](gui::App& cx) {
    panel.update(cx, [](context_panel::ContextPanel& p, gui::Context<context_panel::ContextPanel>& c) {
      p.select_tab(context_panel::PanelTab::Codebase, c);
      c.emit(context_panel::Event(views::workbench::panel_event::OpenDocument{"d-limits"}));
    });
  });
  settle();
  EXPECT_EQ(root().frame.read(t_.app()).layout.agent_panel_tab, std::optional<std::string>("codebase"));
  EXPECT_EQ(root().page.kind(), app::PageKind::Editor);
}

}  // namespace
