// The workbench's canvas as the program shows it, over the fixture hub's demo: what the hub's
// records make of its cards.
#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "state/canvas/prefs.h"
#include "state/canvas/spaces.h"
#include "state/chat/last_action.h"
#include "theme/tool_colors.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/workbench_canvas.h"
#include "views/ui/common.h"

namespace {

class CanvasInRoot : public RootTest {
 protected:
  // The demo's space s-api, kept as its canvas.
  void open_api_canvas() {
    std::filesystem::create_directories(canvas_spaces::file_path().parent_path());
    write_text(canvas_spaces::file_path(), R"({"canvas_spaces": ["s-api"]})");
    open(session_with_page(R"({"kind": "space", "space": "s-api", "tab": null})"));
    ASSERT_TRUE(wait_shown("agent-canvas-space.s-api"));
  }
  std::optional<gui::Entity<canvas::AgentCanvas>> canvas() {
    auto held = root().workbench_canvas.lock();
    return held ? held->canvas() : std::nullopt;
  }
  // Brings a card to the middle at zoom 1, where it is drawn whole.
  void show(const std::string& key) {
    ASSERT_TRUE(wait_shown("canvas-card-" + key));
    canvas()->update(t_.app(), [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cx) {
      c.set_view({0, 0}, 1);
      c.reveal(key, cx);
    });
    settle();
    window_->draw();
  }
};

TEST_F(CanvasInRoot, ASummaryCardShowsTheLastActionAsItsToolsChipAndDetail) {
  open_api_canvas();
  // The hub's last action of "Clean release build" is "Bash: rm -rf dist && npm run build".
  show("tab:t-bill-3");
  const std::string body = "canvas-card-body-tab:t-bill-3";
  const std::string text = scene_text(*window_, body);
  EXPECT_NE(text.find("rm-rfdist&&npmrunbuild"), std::string::npos) << text;
  EXPECT_NE(text.find("Bash"), std::string::npos) << text;
  EXPECT_EQ(text.find(':'), std::string::npos) << text;
  const gui::Hsla shell = theme::tool_colors(ui::pal())[static_cast<std::size_t>(last_action::ToolCategory::Shell)];
  EXPECT_TRUE(views_test::has_fill_in(window_->scene(), *window_->bounds_of(body), ui::with_alpha(shell, 0.14f)));
  // One without a tool's name reads as it came.
  show("tab:t-bill-2");
  ASSERT_TRUE(window_->bounds_of(body));
  EXPECT_EQ(scene_text(*window_, "canvas-card-body-tab:t-bill-2"), "Editedsrc/tax.ts");
  // Both start at the top of the body, as a summary's wrapped text does.
  for (const char* id : {"canvas-card-body-tab:t-bill-3", "canvas-card-body-tab:t-bill-2"}) {
    const auto area = *window_->bounds_of(id);
    const gui::Bounds<gui::Pixels> first_line{area.origin, {area.size.width, gui::px(18)}};
    EXPECT_NE(views_test::text_in(window_->scene(), first_line), "") << id;
  }
}

}  // namespace

namespace {

// The agents page's canvas kept its arrangement under "listing.agents" in earlier versions: it
// opens on that arrangement now kept under "all", and the old entries leave the file.
TEST_F(CanvasInRoot, TheAgentsPageCanvasKeepsTheArrangementSavedByEarlierVersions) {
  const auto file = canvas_prefs::path();
  std::filesystem::create_directories(file.parent_path());
  write_text(file, R"({"layouts": {"listing.agents": "columns", "space.s-api": "tree"},
                      "collapsed": {"listing.agents": ["space:s-web"]}})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::List{state::SidebarSection::Agents});
  settle();
  click("agents-view-canvas");
  EXPECT_TRUE(wait_shown("canvas-column-blocked"));
  t_.run_until_parked();
  const canvas_prefs::CanvasPrefs saved = canvas_prefs::load(file);
  EXPECT_EQ(saved.layouts, (std::map<std::string, std::string>{{"all", "columns"}, {"space.s-api", "tree"}}));
  EXPECT_EQ(saved.collapsed, (std::map<std::string, std::vector<std::string>>{{"all", {"space:s-web"}}}));
}

}  // namespace
