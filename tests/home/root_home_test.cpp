// The home, dashboard and overview pages inside the root: the lists the root hands over, a start
// from the composer that becomes an agent tab, and what the root tells the other two pages.
#include <thread>

#include "../app/root_fixture.h"
#include "../support/focus_ring.h"
#include "../support/scene_text.h"
#include "kit/root.h"
#include "kit/theme.h"
#include "views/app/actions.h"
#include "views/dashboard/page.h"
#include "views/home/page.h"
#include "views/listing/page.h"
#include "views/overview/page.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "views/app/zoom.h"

namespace {

using namespace state::page;

class HomeInRoot : public RootTest {
 protected:
  const home::HomePage& home_page() { return root().page.as<app::main_page::Home>()->view.read(t_.app()); }
  // The hub makes the agent tabs started in `space` and takes their first prompt.
  void accept_starts(const std::string& space) {
    route(R"({"method": "POST", "path": "/api/spaces/)" + space + R"(/tabs", "body": {"id": "t-new", "spaceId": ")" + space +
          R"(", "number": 9, "label": "agent", "labelSource": "agent", "panes": [{"id": "p-new", "number": 1, "label": "agent"}],
             "layout": {"kind": "pane", "paneId": "p-new"}}})");
    route(R"({"method": "POST", "path": "/api/tabs/t-new/input", "status": 204})");
  }
  bool ringed(const std::string& id) { return test_support::focus_ringed(*window_, t_.app(), id); }
  // Presses `stroke` (Tab or Shift-Tab) until `id` shows the focus ring, a dozen times at most.
  bool tab_to(const std::string& id, const char* stroke = "tab") {
    for (int i = 0; i < 12 && !ringed(id); ++i) {
      window_->simulate_keystrokes(stroke);
      settle();
      window_->draw();
    }
    return ringed(id);
  }
  bool tab_to_back(const std::string& id) { return tab_to(id, "shift-tab"); }
  // Home in a 760 px window at 150 %, the page beside the sidebar at its narrowest.
  void open_narrow_zoomed() {
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    ASSERT_EQ(kind(), app::PageKind::Home);
    app::apply_zoom(t_.app(), 150);
    window_->window().platform_window().resize({gui::px(760), gui::px(800)});
    settle();
  }
  void TearDown() override {
    app::apply_zoom(t_.app(), 100);  // the zoom is process-wide
    RootTest::TearDown();
  }
};

TEST_F(HomeInRoot, TheComposersStartBecomesAnAgentTabInTheChosenSpace) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  ASSERT_TRUE(home_page().loaded);
  ASSERT_FALSE(home_page().groups.empty());
  EXPECT_FALSE(home_page().conversations.empty());
  const std::string target = home_page().groups.front().spaces.front().id;
  root().page.as<app::main_page::Home>()->view.update(t_.app(), [](home::HomePage& p, gui::Context<home::HomePage>& c) {
    p.composer.update(c.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("Write the release notes", ec); });
  });
  settle();
  clear_log();
  window_->draw();
  window_->simulate_click("home-ask");
  for (int i = 0; i < 50 && !requested("POST /api/spaces/" + target + "/tabs"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/spaces/" + target + "/tabs"));
}

// A start the hub refuses gives the prompt back to the composer, which had been cleared when the
// start was handed over, and the start button is free again at once.
TEST_F(HomeInRoot, ARefusedStartGivesThePromptBack) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const std::string target = home_page().groups.front().spaces.front().id;
  route(R"({"method": "POST", "path": "/api/spaces/)" + target + R"(/tabs", "status": 500, "body": {"error": "no room"}, "times": 1})");
  route(R"({"method": "PUT", "path": "/api/attachments/{name}", "body": {"path": "/up/{name}"}})");
  const std::string notes = (dir_ / "notes.txt").string();
  write_text(notes, "n");
  root().page.as<app::main_page::Home>()->view.update(t_.app(), [&](home::HomePage& p, gui::Context<home::HomePage>& c) {
    p.composer.update(c.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("Write the release notes", ec); });
    p.add_attachments({notes}, c);
  });
  settle();
  clear_log();
  window_->draw();
  window_->simulate_click("home-ask");
  for (int i = 0; i < 100 && (home_page().composer.read(t_.app()).text().empty() || !requested("POST /api/spaces/" + target + "/tabs")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  ASSERT_TRUE(requested("POST /api/spaces/" + target + "/tabs"));
  ASSERT_EQ(kind(), app::PageKind::Home);
  EXPECT_EQ(home_page().composer.read(t_.app()).text(), "Write the release notes");
  EXPECT_EQ(home_page().attachments, (std::vector<std::string>{notes}));
  EXPECT_FALSE(home_page().pending_since);
  // Started again, it goes through, with the same prompt.
  accept_starts(target);
  window_->draw();
  window_->simulate_click("home-ask");
  for (int i = 0; i < 100 && !requested("POST /api/tabs/t-new/input"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/tabs/t-new/input"));
}

// Started on Home, the keys go to the composer: Enter starts the agent, Shift+Enter breaks the line.
TEST_F(HomeInRoot, StartedOnHomeTheComposerTakesTheKeysAndEnterStarts) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const std::string target = home_page().groups.front().spaces.front().id;
  window_->draw();
  window_->draw();
  window_->simulate_input("Fix the build");
  window_->simulate_keystrokes("shift-enter");
  window_->simulate_input("then test");
  settle();
  EXPECT_EQ(home_page().composer.read(t_.app()).text(), "Fix the build\nthen test");
  clear_log();
  window_->draw();
  window_->simulate_keystrokes("enter");
  for (int i = 0; i < 50 && !requested("POST /api/spaces/" + target + "/tabs"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/spaces/" + target + "/tabs"));
  EXPECT_EQ(home_page().composer.read(t_.app()).text().find('\n', 14), std::string::npos) << "Enter added no line";
}

// The largest text size painted inside an element, and its height.
struct Drawn {
  float text = 0, height = 0;
};
Drawn drawn(gui::TestWindow& w, std::string_view id) {
  w.draw();
  Drawn d;
  auto area = w.bounds_of(id);
  if (!area) return d;
  d.height = area->size.height.value;
  const float scale = w.window().scale_factor();
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                              gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (area->contains(c)) d.text = std::max(d.text, g->font_size);
  }
  return d;
}

// At 150 % the page header's title, the composer's placeholder and text and the start button are
// half as large again, and at 50 % half as large, from the zoom keys' one setter on.
TEST_F(HomeInRoot, TheHeaderComposerAndStartButtonFollowTheZoom) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const char* ids[] = {"crumb-0-Home", "home-input", "home-ask"};
  auto measure = [&] {
    settle();
    std::vector<Drawn> out;
    for (const char* id : ids) out.push_back(drawn(*window_, id));
    return out;
  };
  const auto at_100 = measure();
  app::apply_zoom(t_.app(), 150);
  const auto at_150 = measure();
  app::apply_zoom(t_.app(), 50);
  const auto at_50 = measure();
  app::apply_zoom(t_.app(), 100);
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    ASSERT_GT(at_100[i].text, 0) << ids[i];
    EXPECT_NEAR(at_150[i].text, at_100[i].text * 1.5f, 0.01f) << ids[i];
    EXPECT_NEAR(at_50[i].text, at_100[i].text * 0.5f, 0.01f) << ids[i];
  }
  EXPECT_NEAR(at_150[2].height, at_100[2].height * 1.5f, 1.0f) << "the start button";
}

TEST_F(HomeInRoot, TheDashboardHearsWhetherItsConversationIsLive) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Dashboard{"db-velocity"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::Dashboard);
  const auto& page = root().page.as<app::main_page::Dashboard>()->view.read(t_.app());
  ASSERT_TRUE(page.dashboard);
  bool listed = false;
  for (const auto& c : sidebar().conversations) listed = listed || (c.id == "c-rate" && !c.ended && !c.finished_at);
  EXPECT_EQ(page.conversation_live, listed);
  EXPECT_EQ(location(), state::PageLocation(Dashboard{"db-velocity"}));
}

TEST_F(HomeInRoot, TheOverviewTakesItsSpaceFromTheSidebar) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Overview{"s-api"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::SpaceOverview);
  const auto& page = root().page.as<app::main_page::SpaceOverview>()->view.read(t_.app());
  ASSERT_TRUE(page.space);
  EXPECT_EQ(page.space->id, "s-api");
  EXPECT_TRUE(page.canvas);
  EXPECT_EQ(location(), state::PageLocation(Overview{"s-api"}));
  // The embedded agents listing holds the space's own agents, under the space's empty-state texts.
  ASSERT_TRUE(page.listing);
  auto listing = page.listing->downcast<listing::ListingPage>();
  ASSERT_TRUE(listing);
  const auto& shown = listing->read(t_.app());
  ASSERT_FALSE(shown.feeds().spaces.empty());
  EXPECT_EQ(shown.feeds().spaces.front().id, "s-api");
  EXPECT_FALSE(shown.feeds().conversations.empty());
  for (const auto& c : shown.feeds().conversations) EXPECT_EQ(c.space_id, "s-api") << c.id;
  ASSERT_TRUE(shown.embedded_texts);
  EXPECT_EQ(shown.embedded_texts->first, "No agent is running in api or its worktrees.");
}

TEST_F(HomeInRoot, TheOverviewsHeaderCarriesItsListingsHistorySwitch) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(Overview{"s-api"});
  settle();
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("agents-history"));
  window_->simulate_click("agents-history");
  settle();
  const auto& page = root().page.as<app::main_page::SpaceOverview>()->view.read(t_.app());
  auto listing = page.listing->downcast<listing::ListingPage>();
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->read(t_.app()).history);
  EXPECT_TRUE(agents_view::read(state::KeyedFile(agents_view::overview_path())).history);
}

TEST_F(HomeInRoot, APullRequestRowOpensItsAddressInTheBrowser) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const auto& lists = home_page().pull_groups;
  std::string url;
  for (const auto& g : lists)
    for (const auto& pr : g.pull_requests)
      if (url.empty() && (pr.status == api::PullRequestStatus::Open || pr.status == api::PullRequestStatus::Draft)) url = pr.url;
  ASSERT_FALSE(url.empty());
  window_->draw();
  ASSERT_TRUE(window_->bounds_of("home-pr-" + url));
  // The section sits under the fold: the user scrolls down to it first.
  window_->simulate_scroll("home-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-600)));
  settle();
  window_->draw();
  const std::size_t before = t_.platform().opened_urls.size();
  window_->simulate_click("home-pr-" + url);
  settle();
  ASSERT_EQ(t_.platform().opened_urls.size(), before + 1);
  EXPECT_EQ(t_.platform().opened_urls.back(), url);
}

TEST_F(HomeInRoot, AWaitingAgentsRowOpensItsSpaceAtItsTab) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  const api::ConversationSummary* waiting = nullptr;
  for (const auto& c : home_page().conversations)
    if (!waiting && c.terminal_open && c.activity == api::AgentActivity::Blocked && c.tab) waiting = &c;
  ASSERT_TRUE(waiting);
  const std::string space = waiting->space_id, tab = waiting->tab->id;
  window_->draw();
  window_->simulate_click("home-conversation-" + waiting->id);
  settle();
  ASSERT_EQ(kind(), app::PageKind::Workbench);
  EXPECT_EQ(workbench().active_tab(), tab);
  EXPECT_EQ(location(), state::PageLocation(Space{space}));
}

// A keyboard user on Home: from the composer, Tab goes on to the space chip, the attach button,
// "Start in the background" and the rows and links below, each ringed while it has the focus;
// Shift+Tab from the chip returns to the composer; Enter on the chip opens the picker and Tab in
// it closes it again.
TEST_F(HomeInRoot, TabWalksTheComposersControlsAndTheRowsEachRinged) {
  kit::init_dialogs(t_.app());
  views::install_bindings(t_.app());
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  window_->draw();
  window_->draw();
  std::string first_waiting;
  for (const auto& c : home_page().conversations)
    if (first_waiting.empty() && c.terminal_open && c.activity == api::AgentActivity::Blocked &&
        window_->bounds_of("home-conversation-" + c.id))
      first_waiting = "home-conversation-" + c.id;
  ASSERT_FALSE(first_waiting.empty());
  const std::vector<std::string> watched = {"home-space-picker", "home-attach", "home-background", first_waiting, "home-all-Working"};
  std::vector<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    window_->simulate_keystrokes("tab");
    settle();
    window_->draw();
    for (const auto& id : watched)
      if (ringed(id) && (seen.empty() || seen.back() != id)) seen.push_back(id);
  }
  ASSERT_GE(seen.size(), watched.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), watched) << "in the order drawn";

  for (int i = 0; i < 40 && !ringed("home-space-picker"); ++i) {
    window_->simulate_keystrokes("tab");
    settle();
    window_->draw();
  }
  ASSERT_TRUE(ringed("home-space-picker"));
  window_->simulate_keystrokes("shift-tab");
  settle();
  window_->draw();
  EXPECT_TRUE(home_page().composer.read(t_.app()).focus_handle().is_focused(window_->window())) << "back in the composer";
  window_->simulate_keystrokes("tab");
  window_->simulate_keystrokes("enter");
  settle();
  window_->draw();
  EXPECT_TRUE(home_page().picker_open);
  EXPECT_TRUE(window_->bounds_of("home-picker"));
  // Tab in the picker's query closes it, as Escape does, and the composer has the keys again.
  window_->simulate_keystrokes("tab");
  settle();
  window_->draw();
  EXPECT_FALSE(home_page().picker_open);
  EXPECT_TRUE(home_page().composer.read(t_.app()).focus_handle().is_focused(window_->window()));
}

// Clearing the composer or starting in the background from the keyboard takes away the button
// that had the keys: they go back to the composer, so the next prompt can be typed at once.
TEST_F(HomeInRoot, AfterClearOrABackgroundStartFromTheKeysTheComposerHasThem) {
  kit::init_dialogs(t_.app());
  views::install_bindings(t_.app());
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  window_->draw();
  window_->draw();
  auto composer = [&] { return home_page().composer.read(t_.app()).text(); };
  window_->simulate_input("scratch that");
  settle();
  window_->draw();
  ASSERT_TRUE(tab_to("home-clear"));
  window_->simulate_keystrokes("enter");
  settle();
  window_->draw();
  EXPECT_EQ(composer(), "");
  window_->simulate_input("Fix the build");
  settle();
  EXPECT_EQ(composer(), "Fix the build");

  window_->simulate_click("home-background");
  settle();
  window_->draw();
  ASSERT_TRUE(home_page().background);
  accept_starts(home_page().groups.front().spaces.front().id);
  clear_log();
  ASSERT_TRUE(tab_to("home-ask"));
  window_->simulate_keystrokes("enter");
  for (int i = 0; i < 50 && !composer().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  window_->draw();
  ASSERT_EQ(composer(), "");  // handed over, and cleared
  window_->simulate_input("then the tests");
  settle();
  EXPECT_EQ(composer(), "then the tests");
}

// The view switch's other button and an attachment's remove button go away when pressed: the keys
// they had go back to the composer.
TEST_F(HomeInRoot, SwitchingViewOrRemovingAFileFromTheKeysLeavesThemInTheComposer) {
  kit::init_dialogs(t_.app());
  views::install_bindings(t_.app());
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  for (int i = 0; i < 50 && !home_page().agent_options; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  window_->draw();
  window_->draw();
  auto composer_has_keys = [&] { return home_page().composer.read(t_.app()).focus_handle().is_focused(window_->window()); };
  ASSERT_TRUE(composer_has_keys());
  ASSERT_TRUE(tab_to_back("home-view-Chat"));
  window_->simulate_keystrokes("enter");
  settle();
  window_->draw();
  ASSERT_TRUE(home_page().agent && home_page().agent->is_chat());
  EXPECT_TRUE(composer_has_keys());

  const std::string file = (dir_ / "notes.txt").string();
  write_text(file, "n");
  window_->simulate_file_drop_on("home-composer", {file});
  settle();
  window_->draw();
  ASSERT_EQ(home_page().attachments.size(), 1u);
  ASSERT_TRUE(tab_to_back("home-unattach-0"));
  window_->simulate_keystrokes("enter");
  settle();
  window_->draw();
  EXPECT_TRUE(home_page().attachments.empty());
  EXPECT_TRUE(composer_has_keys());
}

// "Recent conversations" and the open pull requests share the row below "Working" in two equal
// columns, each section as wide as its column: together they span the sections above them.
TEST_F(HomeInRoot, TheRecentAndPullRequestSectionsFillTheirColumns) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  settle();
  window_->draw();
  auto working = window_->bounds_of("home-section-Working");
  auto recent = window_->bounds_of("home-section-Recent conversations");
  auto pulls = window_->bounds_of("home-section-Open pull requests");
  ASSERT_TRUE(working && recent && pulls);
  EXPECT_NEAR(recent->size.width.value, pulls->size.width.value, 1.0f);
  EXPECT_NEAR(recent->origin.x.value, working->origin.x.value, 1.0f);
  EXPECT_NEAR(pulls->origin.x.value + pulls->size.width.value, working->origin.x.value + working->size.width.value, 1.0f);
  // A document row spans its section, its age at the end, as the agent rows do.
  ASSERT_FALSE(home_page().documents.empty());
  auto documents = window_->bounds_of("home-section-Recent documents");
  std::optional<gui::Bounds<gui::Pixels>> doc;
  for (const auto& d : home_page().documents)
    if (!doc) doc = window_->bounds_of("home-doc-" + d.id);
  ASSERT_TRUE(documents && doc);
  EXPECT_GT(doc->size.width.value, documents->size.width.value - 24) << "the row is only as wide as its title";
}

// A 760 px window at 150 % leaves the page too narrow for the composer's controls on one line:
// they go onto two, each whole and inside the composer, and a click on each reaches that control.
TEST_F(HomeInRoot, InANarrowZoomedWindowEveryComposerControlCanBeClicked) {
  open_narrow_zoomed();
  window_->simulate_input("Tidy the changelog");
  settle();
  ASSERT_TRUE(wait_shown("home-clear"));
  window_->draw();
  const auto composer = window_->bounds_of("home-composer");
  ASSERT_TRUE(composer);
  const char* ids[] = {"home-space-picker", "home-attach", "home-clear", "home-ask"};
  std::vector<gui::Bounds<gui::Pixels>> controls;
  for (const char* id : ids) {
    auto b = window_->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_GE(b->origin.x.value, composer->origin.x.value) << id;
    EXPECT_LE(b->right().value, composer->right().value) << id;
    controls.push_back(*b);
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i].intersects(controls[j])) << ids[i] << " and " << ids[j] << " overlap";

  auto click_centre = [&](const gui::Bounds<gui::Pixels>& b) {
    window_->simulate_click_at(b.center());
    settle();
    window_->draw();
  };
  auto composer_text = [&] { return home_page().composer.read(t_.app()).text(); };
  clear_log();
  click_centre(controls[1]);
  EXPECT_EQ(t_.platform().path_prompts.size(), 1u) << "the attach button asked for no files";
  EXPECT_EQ(composer_text(), "Tidy the changelog");
  click_centre(controls[2]);
  EXPECT_EQ(composer_text(), "") << "Clear all";
  window_->simulate_input("Tidy the changelog");
  settle();
  window_->draw();
  const std::string target = home_page().groups.front().spaces.front().id;
  accept_starts(target);
  click_centre(controls[3]);
  for (int i = 0; i < 50 && !requested("POST /api/spaces/" + target + "/tabs"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_TRUE(requested("POST /api/spaces/" + target + "/tabs")) << "Start agent";
}

// There a file's chip, 224 px wide at 100 %, is wider than the composer: it takes the composer's
// width, its name cut, and its remove button stays in the window and removes it.
TEST_F(HomeInRoot, InANarrowZoomedWindowAFileChipStaysInsideTheComposer) {
  open_narrow_zoomed();
  const auto file = dir_ / "release-notes-draft.txt";
  write_text(file, "notes");
  window_->simulate_file_drop_on("home-composer", {file.string()});
  ASSERT_TRUE(wait_shown("home-attachment-0"));
  window_->draw();
  const auto composer = window_->bounds_of("home-composer");
  const auto chip = window_->bounds_of("home-attachment-0");
  const auto remove = window_->bounds_of("home-unattach-0");
  ASSERT_TRUE(composer && chip && remove);
  EXPECT_LE(chip->right().value, composer->right().value);
  EXPECT_GT(chip->size.width.value, 150.0f) << "squeezed more than the composer asks";
  EXPECT_LE(remove->right().value, window_->window().viewport_size().width.value);
  window_->simulate_click_at(remove->center());
  settle();
  EXPECT_TRUE(home_page().attachments.empty());
}

// There the pick bar is too narrow for the Terminal and Chat switch on one line: its buttons
// stay inside the bar, apart, and Chat is chosen by a click on it.
TEST_F(HomeInRoot, InANarrowZoomedWindowThePickBarHoldsItsButtons) {
  open_narrow_zoomed();
  ASSERT_TRUE(wait_shown("home-view-Chat"));
  window_->draw();
  const auto bar = window_->bounds_of("home-pick-bar");
  ASSERT_TRUE(bar);
  const char* ids[] = {"home-view-Terminal", "home-view-Chat", "home-model-picker", "home-agent-picker"};
  std::vector<gui::Bounds<gui::Pixels>> buttons;
  for (const char* id : ids) {
    auto b = window_->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_GE(b->origin.x.value, bar->origin.x.value) << id;
    EXPECT_LE(b->right().value, bar->right().value) << id;
    buttons.push_back(*b);
  }
  for (std::size_t i = 0; i < buttons.size(); ++i)
    for (std::size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_FALSE(buttons[i].intersects(buttons[j])) << ids[i] << " and " << ids[j] << " overlap";
  window_->simulate_click_at(buttons[1].center());
  settle();
  ASSERT_TRUE(home_page().agent);
  EXPECT_TRUE(home_page().agent->is_chat());
}

// There the hint under the composer is wider than the row beside the checkbox: it goes onto lines
// of its own and is read whole, rather than being cut down to nothing.
TEST_F(HomeInRoot, InANarrowZoomedWindowTheKeyHintIsReadWhole) {
  open_narrow_zoomed();
  window_->window().platform_window().resize({gui::px(760), gui::px(1100)});  // the row in view
  settle();
  ASSERT_TRUE(wait_shown("home-hints"));
  std::string shown = scene_text(*window_, "home-hints");
  std::erase(shown, '\n');
  EXPECT_NE(no_spaces(shown).find("StartinthebackgroundEntertostartShift+Enterforanewline"), std::string::npos) << shown;
  const auto hints = window_->bounds_of("home-hints"), composer = window_->bounds_of("home-composer");
  ASSERT_TRUE(hints && composer);
  EXPECT_LE(hints->right().value, composer->right().value + 1);
}

// There the recent conversations and the open pull requests do not fit side by side: the pull
// requests go under the conversations, each section as wide as those above, its title on one line.
TEST_F(HomeInRoot, InANarrowZoomedWindowTheRecentAndPullRequestSectionsStack) {
  open_narrow_zoomed();
  window_->window().platform_window().resize({gui::px(760), gui::px(2400)});  // every section in view
  settle();
  ASSERT_TRUE(wait_shown("home-section-Open pull requests"));
  window_->draw();
  const auto working = window_->bounds_of("home-section-Working");
  const auto recent = window_->bounds_of("home-section-Recent conversations");
  const auto pulls = window_->bounds_of("home-section-Open pull requests");
  ASSERT_TRUE(working && recent && pulls);
  EXPECT_GE(pulls->origin.y.value, recent->origin.y.value + recent->size.height.value);
  for (const auto& b : {*recent, *pulls}) {
    EXPECT_NEAR(b.origin.x.value, working->origin.x.value, 1.0f);
    EXPECT_NEAR(b.size.width.value, working->size.width.value, 1.0f);
  }
  // One line: the title, cut at its end if it must be, then "View all" whole.
  const std::string shown = no_spaces(scene_text(*window_, "home-section-Recent conversations"));
  const std::string head = shown.substr(0, shown.find('\n'));
  EXPECT_EQ(head.rfind("Recentcon", 0), 0u) << shown;
  EXPECT_TRUE(head.size() >= 7 && head.substr(head.size() - 7) == "Viewall") << shown;
}

// There a pull request's row is too narrow for its place and its number: the place is cut where
// the number starts, rather than drawn under it.
TEST_F(HomeInRoot, InANarrowZoomedWindowARowsPlaceIsNotDrawnUnderItsNumber) {
  open_narrow_zoomed();
  window_->window().platform_window().resize({gui::px(760), gui::px(2400)});  // every section in view
  settle();
  ASSERT_TRUE(wait_shown("home-section-Open pull requests"));
  const auto section = window_->bounds_of("home-section-Open pull requests");
  ASSERT_TRUE(section);
  window_->draw();
  const float scale = window_->window().scale_factor();
  struct Glyph {
    float y, left, right;
  };
  std::vector<Glyph> glyphs;
  for (const auto& s : window_->scene().monochrome_sprites()) {
    if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
    const float left = s.bounds.origin.x / scale, right = (s.bounds.origin.x + s.bounds.size.width) / scale;
    const float cx = (left + right) / 2, cy = (s.bounds.origin.y + s.bounds.size.height / 2) / scale;
    if (!section->contains(gui::Point<gui::Pixels>{gui::px(cx), gui::px(cy)})) continue;
    const auto& m = s.content_mask.bounds;
    if (cx * scale < m.origin.x || cx * scale > m.origin.x + m.size.width) continue;  // clipped away
    glyphs.push_back({std::round(s.bounds.origin.y / scale), left, right});
  }
  ASSERT_FALSE(glyphs.empty());
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
  for (std::size_t i = 1; i < glyphs.size(); ++i)
    if (glyphs[i].y == glyphs[i - 1].y) {
      EXPECT_GE(glyphs[i].left, glyphs[i - 1].right - 1.0f) << "two glyphs drawn over each other at y " << glyphs[i].y;
    }
}

}  // namespace
