// A narrow window: the least size the window takes, and pages that fit their parts into it (the
// crumb trails, the details panel beside the panes, the settings' fields).
#include <fstream>

#include "../support/scene_text.h"
#include "root_fixture.h"
#include "theme/palette.h"
#include "views/app/zoom.h"

namespace {

using gui::px;
using namespace state::page;

class NarrowWindow : public RootTest {
 protected:
  void TearDown() override {
    app::apply_zoom(t_.app(), 100);  // the zoom is process-wide
    RootTest::TearDown();
  }
  void open_at(float width, std::string layout = "{}") {
    std::ofstream(dir_ / "layout.json") << layout;
    open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
    window_->window().platform_window().resize({px(width), px(800)});
    settle();
  }
  // Draws until the element is there (a page may wait for the hub), then its bounds.
  gui::Bounds<gui::Pixels> drawn(std::string_view id) {
    for (int i = 0; i < 200 && !window_->bounds_of(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    window_->draw();  // a probe's width asks for one more frame
    settle();
    window_->draw();
    auto b = window_->bounds_of(id);
    if (!b) ADD_FAILURE() << "no element " << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  static float right(const gui::Bounds<gui::Pixels>& b) { return (b.origin.x + b.size.width).value; }
};

TEST_F(NarrowWindow, ADocumentsTrailCutsItsCurrentCrumbLastAndStaysClearOfItsStatus) {
  open_at(560);
  open_item(Document{"d-setup"});
  const auto status = drawn("save-status");
  const std::vector<std::string> ids = {"crumb-0-Demo workspace", "crumb-1-Documents", "crumb-2-Guides",
                                        "crumb-3-Setting up the web app"};
  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    const auto b = drawn(id);
    // Each crumb keeps at least its first letter (and "…", which the test glyphs do not draw).
    EXPECT_GE(b.size.width.value, 6.5f);
    EXPECT_LE(right(b), status.origin.x.value);
    EXPECT_EQ(scene_text(*window_, id).substr(0, 1), id.substr(8, 1));
  }
}

TEST_F(NarrowWindow, TheWorkbenchsTrailKeepsEveryCrumbAndTheDetailsPanelGivesWay) {
  // The details panel as a user left it: open and 400 px wide.
  open_at(760, R"({"details_open": true, "details_width": 400})");
  sidebar_event(sidebar::OpenSpace{"s-web", std::string("t-web-2"), std::string("p-web-agent"), std::nullopt});
  const auto panel = drawn("details-panel");
  const auto panes = drawn("workbench-main");
  const float window_width = 760;
  // The panes keep a usable width; the panel narrows to fit beside them, inside the window.
  EXPECT_GE(panes.size.width.value, 240.f);
  EXPECT_LT(panel.size.width.value, 400.f);
  EXPECT_LE(right(panel), window_width);
  EXPECT_LE(right(panes), panel.origin.x.value);

  // At 800 px every crumb of the trail keeps a letter of its label: none leaves a lone chevron,
  // and none runs under the controls beside it.
  window_->window().platform_window().resize({px(800), px(800)});
  const auto controls = drawn("restart-agent");
  ASSERT_TRUE(window_->bounds_of("crumb-2")) << "the space, its branch and the tab";
  for (int i = 0; window_->bounds_of("crumb-" + std::to_string(i)); ++i) {
    const std::string id = "crumb-" + std::to_string(i);
    SCOPED_TRACE(id);
    const auto b = drawn(id);
    EXPECT_GE(b.size.width.value, 6.5f);
    EXPECT_LE(right(b), controls.origin.x.value);
    EXPECT_FALSE(scene_text(*window_, id).empty());
  }
  // The path in front is cut first, so that the current place keeps the most of its name.
  {
    int last = 0;
    while (window_->bounds_of("crumb-" + std::to_string(last + 1))) ++last;
    for (int i = 1; i < last; ++i)
      EXPECT_EQ(scene_text(*window_, "crumb-" + std::to_string(i)).size(), 1u) << "crumb-" << i;
    EXPECT_GT(scene_text(*window_, "crumb-" + std::to_string(last)).size(), 8u);
  }

  // At 560 px there is no room for the panel beside usable panes: it gives way.
  window_->window().platform_window().resize({px(560), px(800)});
  drawn("workbench-main");
  EXPECT_FALSE(window_->bounds_of("details-panel"));
  EXPECT_GE(window_->bounds_of("workbench-main")->size.width.value, 240.f);
  // The controls give up their labels, and the current crumb keeps its letter beside them.
  int last = 0;
  while (window_->bounds_of("crumb-" + std::to_string(last + 1))) ++last;
  const std::string current = "crumb-" + std::to_string(last);
  const auto b = drawn(current);
  EXPECT_LE(right(b), drawn("restart-agent").origin.x.value);
  EXPECT_EQ(scene_text(*window_, current).substr(0, 1), "F") << "Fix the login redirect";
  EXPECT_EQ(scene_text(*window_, "restart-agent"), "");
}

TEST_F(NarrowWindow, TheSideColumnsGiveWayToThePage) {
  // A wide sidebar and an open, wide context panel, as a wide window leaves them.
  open_at(1280, R"({"sidebar_width": 560, "context_open": true, "context_width": 400})");
  sidebar_event(sidebar::OpenSpace{"s-web", std::string("t-web-2"), std::string("p-web-agent"), std::nullopt});
  EXPECT_EQ(drawn("context-column").size.width.value, 400.f) << "the workbench's agent is the panel's content";
  // Narrower, the panel narrows so that the page keeps its least.
  window_->window().platform_window().resize({px(1160), px(800)});
  EXPECT_EQ(drawn("context-column").size.width.value, 1160.f - 560 - 296);
  EXPECT_EQ(drawn("sidebar-column").size.width.value, 560.f);
  // Narrower still, the sidebar narrows too, and the panel has no room left: it gives way.
  window_->window().platform_window().resize({px(760), px(800)});
  EXPECT_EQ(drawn("sidebar-column").size.width.value, 760.f - 296);
  EXPECT_FALSE(window_->bounds_of("context-column"));
  EXPECT_GE(drawn("main-card").size.width.value, 280.f);
}

// 560 px at 150 % holds 373 px of interface: not the sidebar's least beside a usable page. The
// sidebar gives way there without anything being stored, and the toggle still shows it.
TEST_F(NarrowWindow, AZoomedNarrowWindowGivesThePageTheRoomUntilTheSidebarIsShown) {
  open_at(560, R"({"zoom_percent": 150})");
  const auto layout = [&] { return read_text(dir_ / "layout.json"); };
  drawn("main-card");
  EXPECT_FALSE(window_->bounds_of("sidebar-column"));
  EXPECT_GE(drawn("main-card").size.width.value, 500.f);
  EXPECT_EQ(layout().find("\"sidebar_collapsed\": true"), std::string::npos) << layout();

  // A wide window draws it again, as it was.
  window_->window().platform_window().resize({px(1280), px(800)});
  EXPECT_EQ(drawn("sidebar-column").size.width.value, 264.f * 1.5f);
  window_->window().platform_window().resize({px(560), px(800)});
  drawn("main-card");
  EXPECT_FALSE(window_->bounds_of("sidebar-column"));

  // Shown by the user, it stays while the window is this narrow; hidden again, that is kept.
  click("sidebar-toggle");
  EXPECT_EQ(drawn("sidebar-column").size.width.value, 264.f * 1.5f);
  EXPECT_EQ(drawn("main-card").origin.x.value, 264.f * 1.5f);
  click("sidebar-toggle");
  EXPECT_FALSE(window_->bounds_of("sidebar-column"));
  settle();
  EXPECT_NE(layout().find("\"sidebar_collapsed\": true"), std::string::npos) << layout();
}

// The issue's properties in the context panel need its least width: a window with no room for it
// beside the page hides the panel rather than cutting its rows at the window's edge.
TEST_F(NarrowWindow, TheContextPanelNeverNarrowsBelowItsLeast) {
  struct Case {
    float window;
    bool shown;
  };
  for (const Case c : {Case{760, false}, Case{860, true}, Case{1280, true}}) {
    SCOPED_TRACE(c.window);
    open_at(c.window, R"({"context_open": true})");
    open_item(Issue{"i-1"});
    settle();
    drawn("main-card");
    auto column = window_->bounds_of("context-column");
    EXPECT_EQ(column.has_value(), c.shown);
    if (column) {
      EXPECT_GE(column->size.width.value, 264.f);
      EXPECT_LE(right(*column), c.window);
    }
    EXPECT_GE(drawn("main-card").size.width.value, 280.f);
  }
}

TEST_F(NarrowWindow, TheThemesFilterTakesAtMostItsRow) {
  open_at(560);
  open_item(AppSettings{state::AppSettingsSection::Themes});
  const auto field = drawn("theme-search");
  const auto page = drawn("page.AppSettings");
  EXPECT_LT(field.size.width.value, 288.f);
  EXPECT_LE(right(field), right(page));
}

}  // namespace
