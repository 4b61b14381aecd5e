// The root's two context panels: they follow the workbench's focused pane, show nothing on other
// pages, and the page panel's events reach the pages they name.
#include "../app/root_fixture.h"
#include "views/context_panel/app_link.h"
#include "views/context_panel/panel.h"
#include "views/app/window_frame.h"
#include "json/json.h"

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

// The issue page shows its properties in the page panel, the editor page its document's details;
// the workbench and other pages show none.
TEST_F(ContextWiring, TheIssueAndEditorPagesShowTheirDetailsInThePagePanel) {
  show(PageLocation(page::Issue{"i-1"}));
  ASSERT_TRUE(page_panel().page_details);
  EXPECT_TRUE(root().frame.read(t_.app()).page_wants_context);
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("agent-panel-tabs"));
  const gui::EntityId issue_view = page_panel().page_details->id();
  show(PageLocation(page::Document{"d-setup"}));
  ASSERT_TRUE(page_panel().page_details);
  EXPECT_NE(page_panel().page_details->id(), issue_view);
  EXPECT_TRUE(root().frame.read(t_.app()).page_wants_context);
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  EXPECT_FALSE(page_panel().page_details);
  show(PageLocation(page::Home{}));
  EXPECT_FALSE(page_panel().page_details);
}

// An issue the hub no longer has leaves nothing to show beside its page: no empty column opens.
TEST_F(ContextWiring, AnIssueThatIsGoneOpensNoContextColumn) {
  route(R"({"method": "GET", "path": "/api/issues/i-gone", "status": 404, "body": {"error": "no such issue"}})");
  show(PageLocation(page::Issue{"i-gone"}));
  for (int i = 0; i < 50 && root().frame.read(t_.app()).page_wants_context; ++i) settle();
  EXPECT_FALSE(page_panel().page_details);
  EXPECT_FALSE(root().frame.read(t_.app()).page_wants_context);
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("context-column"));
  // An issue that is there still shows its properties.
  show(PageLocation(page::Issue{"i-1"}));
  EXPECT_TRUE(page_panel().page_details);
  EXPECT_TRUE(root().frame.read(t_.app()).page_wants_context);
}

// A file that no agent wrote, focused after the agent, leaves the details on that agent.
TEST_F(ContextWiring, AFileNoAgentWroteKeepsTheDetailsOnTheAgentBefore) {
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-files"), std::string("p-api-code"), std::nullopt});
  settle();
  const auto* wb = root().page.as<app::main_page::Workbench>();
  ASSERT_TRUE(wb);
  ASSERT_EQ(wb->view.read(t_.app()).focused_pane(), std::optional<std::string>("p-api-code"));
  ASSERT_TRUE(details_panel().pane);
  EXPECT_EQ(details_panel().pane->conversation_id, std::optional<std::string>("c-rate"));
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

// The user clicks the Codebase tab's filter field and types: the field holds the text and the tree
// narrows to the matches, the keys landing in the field and nowhere else.
TEST_F(ContextWiring, TypingInTheFilterFieldNarrowsTheFiles) {
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  window_->draw();
  if (!window_->bounds_of("panel-tab-codebase")) click("context-toggle");
  click("panel-tab-codebase");
  click("codebase-src");
  ASSERT_TRUE(window_->bounds_of("codebase-README.md"));
  click("codebase-filter");
  const auto& input = *page_panel().filter_input;
  EXPECT_TRUE(input.read(t_.app()).focus_handle().is_focused(window_->window()));
  window_->simulate_input("rate");
  settle();
  window_->draw();
  EXPECT_EQ(input.read(t_.app()).text(), "rate");
  EXPECT_EQ(page_panel().codebase_filter, "rate");
  EXPECT_TRUE(window_->bounds_of("codebase-src/middleware/rate_limit.ts"));
  EXPECT_FALSE(window_->bounds_of("codebase-README.md"));
}

// The agent opened the demo's draft #12 and its merged #35 (the hub says so before the start): the
// details show each as its own chip in the state the pull-request feed gives, and a chip opens its
// own pull request.
class ContextPullRequests : public ContextWiring {
 protected:
  const std::string draft = "https://example.com/demo/web/pull/12", merged = "https://example.com/demo/web/pull/35";
  void SetUp() override {
    RootTest::SetUp();
    auto answer = connection_->request("GET", "/api/conversations", std::nullopt, std::nullopt);
    ASSERT_TRUE(answer);
    auto list = json::from_text<std::vector<api::ConversationSummary>>(answer->body);
    ASSERT_TRUE(list);
    for (auto& c : *list)
      if (c.id == "c-rate") c.pull_requests = {{draft, 12}, {merged, 35}};
    route(R"({"method":"GET","path":"/api/conversations","body":)" + json::to_text(*list) + "}");
    open(R"({"workspace": "w-demo", "pages": {}})");
  }
};

TEST_F(ContextPullRequests, EachChipShowsItsStateFromTheFeedAndOpensItsPullRequest) {
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  auto known = [&] {
    const auto& pane = details_panel().pane;
    return pane && pane->pull_requests.size() == 2 && pane->pull_requests[1].state == "MERGED";
  };
  for (int i = 0; i < 200 && !known(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_TRUE(details_panel().pane);
  const auto& pulls = details_panel().pane->pull_requests;
  ASSERT_EQ(pulls.size(), 2u);
  EXPECT_TRUE(pulls[0].is_draft);
  EXPECT_EQ(pulls[1].state, "MERGED");
  window_->draw();
  EXPECT_TRUE(window_->bounds_of("prs-details-" + draft));
  click("prs-details-" + merged);
  EXPECT_EQ(location(), PageLocation(page::PullRequest{"s-api", 35}));
}

}  // namespace

namespace {

constexpr const char* kGreenPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAMAAABFaP0WAAAAA1BMVEUAwABsgOqUAAAAC0lEQVQI12NgAAEAAAYAAWb0yWwAAAAASUVORK5CYII=";

// The agent's space has no icon of its own but a picture the hub serves.
class ContextSpacePicture : public ContextWiring {
 protected:
  void SetUp() override {
    RootTest::SetUp();
    auto answer = connection_->request("GET", "/api/spaces?workspace=w-demo", std::nullopt, std::nullopt);
    ASSERT_TRUE(answer);
    auto listing = json::from_text<api::SpaceListing>(answer->body);
    ASSERT_TRUE(listing);
    for (auto& g : listing->groups)
      for (auto& sp : g.spaces)
        if (sp.id == "s-api") {
          sp.appearance.reset();
          sp.icon = "/api/spaces/s-api/icon";
        }
    route(R"({"path": "/api/spaces", "query": {"workspace": "w-demo"}, "body": )" + json::to_text(*listing) + "}");
    route(std::string(R"({"path": "/api/spaces/s-api/icon", "contentType": "image/png", "base64": ")") + kGreenPng + "\"}");
    open(R"({"workspace": "w-demo", "pages": {}})");
  }
  std::size_t images_in(std::string_view id) {
    window_->draw();
    auto box = window_->bounds_of(id);
    EXPECT_TRUE(box) << id;
    std::size_t n = 0;
    if (!box) return n;
    const float scale = window_->window().scale_factor();
    for (const auto& s : window_->scene().polychrome_sprites()) {
      if (!std::holds_alternative<std::shared_ptr<const gui::RenderImage>>(s.source)) continue;
      gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (box->contains(c)) ++n;
    }
    return n;
  }
};

// The Space row of the agent's details shows the picture of the space's row in the sidebar; on
// another page the panels hold no picture.
TEST_F(ContextSpacePicture, TheSpaceChipShowsTheSpacesPicture) {
  ASSERT_TRUE(sidebar().pictures.count("s-api"));
  sidebar_event(sidebar::OpenSpace{"s-api", std::string("t-api-2"), std::nullopt, std::nullopt});
  settle();
  ASSERT_TRUE(details_panel().pane);
  EXPECT_TRUE(details_panel().space_row);
  EXPECT_TRUE(page_panel().space_row);
  EXPECT_EQ(images_in("details-space"), 1u);

  show(PageLocation(page::Home{}));
  EXPECT_FALSE(details_panel().space_row);
  EXPECT_FALSE(page_panel().space_row);
}

}  // namespace
