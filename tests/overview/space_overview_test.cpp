// The space overview: the view remembered in overview.json (other keys kept), the graph made on
// first need, the header's links, and a space the sidebar does not list.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "views/overview/page.h"

namespace {

using views::pages::overview::OverviewView;
using views::pages::overview::SpaceOverviewPage;

// Stands in for the listing, the canvas and the graph. The element id is "stub-" plus the name, so
// `bounds_of("stub-graph")` tells which view was drawn in the last frame.
struct Stub {
  std::string name;
  gui::AnyElement render(gui::Window&, gui::Context<Stub>&) { return gui::div().id(gui::SharedString("stub-" + name)).size_full(); }
};

class OverviewPage : public ::testing::Test {
 protected:
  // Stores `prefs` before the page is made, since the page gets the path when it is built. An
  // empty string writes no file, so the page then starts with no stored choice.
  void open(const std::string& prefs) {
    if (!prefs.empty()) write_text(path(), prefs);
    views::pages::overview::SpaceOverviewHooks hooks;
    // `made_` counts how often the page asks for a view, not how often that view is drawn. That
    // count is what shows a view is made late and then reused. `name` is captured by value because
    // the hook runs after `maker` has returned.
    auto maker = [this](std::string name) {
      return [this, name](const std::string&, gui::Context<SpaceOverviewPage>& cx) -> std::optional<views::pages::overview::Embedded> {
        ++made_[name];
        auto v = cx.app().new_entity<Stub>([&](gui::Context<Stub>&) { return Stub{name}; });
        return views::pages::overview::Embedded{gui::AnyView(v), {}};
      };
    };
    hooks.listing = maker("listing");
    hooks.canvas = maker("canvas");
    hooks.graph = maker("graph");
    window_.emplace(t_.open_window([&](gui::Window&, gui::App& cx) {
      page_ = SpaceOverviewPage::make(cx, "s-web", hooks, path());
      // The listener exists to own the subscription; as a member it keeps the page's requests
      // flowing into `requests_` for the whole test.
      listener_ = cx.new_entity<Listener>([&](gui::Context<Listener>& c) {
        return Listener{c.subscribe(page_, [this](Listener&, gui::Entity<SpaceOverviewPage>&, const app::PageRequest& r,
                                                  gui::Context<Listener>&) { requests_.push_back(r); })};
      });
      return gui::AnyView(page_);
    }));
    t_.run_until_parked();
    window_->draw();
  }
  // The two flags are separate: no space with `loaded` false means the answer is still open, no
  // space with `loaded` true means the space is really absent. The draw at the end renews the
  // frame that bounds and text are read from.
  void set_space(bool listed, bool loaded) {
    std::optional<api::SpaceSummary> s;
    if (listed) {
      s.emplace();
      s->id = "s-web", s->name = "web";
    }
    page_.update(t_.app(), [&](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) { p.set_space(s, loaded, c); });
    t_.run_until_parked();
    window_->draw();
  }
  std::filesystem::path path() const { return dir_ / "t.overview.json"; }
  // For reading in checks. Changes go through `page_.update`, which supplies the context that the
  // page's methods take.
  SpaceOverviewPage& page() { return const_cast<SpaceOverviewPage&>(page_.read(t_.app())); }

  struct Listener {
    gui::Subscription sub;
    gui::AnyElement render(gui::Window&, gui::Context<Listener>&) { return gui::div(); }
  };

  // Members are destroyed in reverse order, so the entities and the window go before the app, and
  // the folder object goes last.
  TempFolder dir_{"views-overview"};
  gui::TestApp t_;
  std::optional<gui::TestWindow> window_;
  gui::Entity<SpaceOverviewPage> page_;
  gui::Entity<Listener> listener_;
  std::vector<app::PageRequest> requests_;
  std::map<std::string, int> made_;
};

TEST_F(OverviewPage, ViewsTabsAndTheRememberedChoice) {
  // The file holds an unknown-looking mix on purpose: the view is replaced later, while `history`
  // and `idle_open` must come back unchanged.
  open(R"({"view": "kanban", "history": true, "ended_open": true, "lanes": false, "idle_open": true})");
  set_space(true, true);
  EXPECT_EQ(page().view, OverviewView::Text);  // the board reads as the list here
  EXPECT_TRUE(window_->bounds_of("stub-listing"));
  EXPECT_EQ(made_["graph"], 0);
  EXPECT_NE(no_spaces(scene_text(*window_)).find("webAllagents"), std::string::npos);
  window_->simulate_click("overview-view-graph");
  t_.run_until_parked();
  window_->draw();
  EXPECT_EQ(made_["graph"], 1);
  EXPECT_TRUE(window_->bounds_of("stub-graph"));
  EXPECT_NE(no_spaces(scene_text(*window_)).find("Codebase"), std::string::npos);
  auto stored = json::parse(read_text(path()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->find("view")->as_string(), "graph");
  EXPECT_TRUE(stored->find("history")->as_bool());
  EXPECT_TRUE(stored->find("idle_open")->as_bool());
  window_->simulate_click("overview-view-canvas");
  window_->simulate_click("overview-view-graph");
  t_.run_until_parked();
  EXPECT_EQ(made_["graph"], 1);  // kept once made
  // The list is `Text` in the enum but "list" both in the button's id and in the file.
  window_->simulate_click("overview-view-list");
  t_.run_until_parked();
  EXPECT_EQ(json::parse(read_text(path()))->find("view")->as_string(), "list");
}

TEST_F(OverviewPage, AStoredGraphOpensOnIt) {
  open(R"({"view": "graph"})");
  // Checked before `set_space`: the stored choice alone makes the graph, without waiting for the
  // space.
  EXPECT_EQ(made_["graph"], 1);
  set_space(true, true);
  EXPECT_TRUE(window_->bounds_of("stub-graph"));
  page_.update(t_.app(), [](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) { p.reload_codebase(c); });
  EXPECT_EQ(page().codebase_reloads, 1u);
}

TEST_F(OverviewPage, HeaderLinksAndAnUnlistedSpace) {
  open("");
  // While the spaces are not loaded, the page must not yet claim that the space is missing.
  set_space(false, false);
  EXPECT_EQ(no_spaces(scene_text(*window_, "overview-missing")), "");
  set_space(false, true);
  EXPECT_EQ(no_spaces(scene_text(*window_, "overview-missing")), no_spaces("This space is not in the current workspace."));
  set_space(true, true);
  // Both links are followed in one update, so the two requests must arrive in the order of the
  // calls. Each carries "s-web", the id given to `make`.
  page_.update(t_.app(), [](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) {
    p.open_space(c);
    p.open_overview(c);
  });
  t_.run_until_parked();
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(std::get<app::page_request::Open>(requests_[0]).location, state::PageLocation(state::page::Space{"s-web"}));
  EXPECT_EQ(std::get<app::page_request::Open>(requests_[1]).location, state::PageLocation(state::page::Overview{"s-web"}));
}

}  // namespace
