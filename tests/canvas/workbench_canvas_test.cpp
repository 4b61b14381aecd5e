// The canvas in the workbench: the demo space's tabs as cards, and a card opening its tab.
#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "views_fixture.h"
#include "remote/connection.h"
#include "remote/host.h"
#include "views/canvas/workbench_canvas.h"

namespace {

using views::workbench::Workbench;

// One hub process serves this file. The pointer is not deleted, so no destructor runs for it at
// exit.
corvex::test::HubProcess& demo_hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}

}  // namespace

TEST(WorkbenchCanvas, ShowsTheSpacesTabsAndOpensOne) {
  gui::TestApp t;
  kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
  kit::init_dialogs(t.app());
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  theme::sync_kit(t.app());
  corvex::remote::Host h;
  h.id = demo_hub().server_id();
  h.name = "Studio";
  h.urls = {demo_hub().url()};
  h.token = demo_hub().token();
  api::ApiClient client(corvex::remote::Connection::create(h));
  api::SpaceSummary space;
  space.id = "s-web";
  space.name = "web";
  Workbench::Options o{client, space};
  // The order matters: install works on o's canvas services, so it comes before o is moved into
  // make, and attach takes the finished workbench, so it comes after.
  auto hooks = canvas::WorkbenchCanvas::install(o.services.canvas, client, space, t.app());
  auto wb = Workbench::make(t.app(), std::move(o));
  hooks->attach(wb);
  auto root = kit::Root::make(t.app(), gui::AnyView(wb));
  gui::WindowOptions wo;
  wo.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(800)}};
  auto w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, wo);
  // Four rounds of queued work and drawing, without sleeping. Each round picks up what the frame
  // before it queued.
  auto settle = [&] {
    for (int i = 0; i < 4; ++i) {
      t.run_until_parked();
      w.window().refresh();
      w.draw();
    }
  };
  settle();
  wb.update(t.app(), [](Workbench& me, gui::Context<Workbench>& cx) { me.set_canvas(true, cx); });
  settle();
  // An ASSERT, because the element checks below mean nothing if no canvas was made.
  ASSERT_TRUE(hooks->canvas());
  EXPECT_TRUE(w.bounds_of("agent-canvas-space.s-web"));
  EXPECT_TRUE(w.bounds_of("canvas-card-space:s-web"));
  EXPECT_TRUE(w.bounds_of("canvas-card-tab:t-web-2"));
  EXPECT_TRUE(w.bounds_of("canvas-card-pane:p-web-tests"));  // the split tab's panes have cards of their own
  // The expected text has no spaces because scene_text returns the drawn text without them.
  EXPECT_NE(scene_text(w, "canvas-card-tab:t-web-2").find("Fixtheloginredirect"), std::string::npos);

  // The last argument is the click count: 1 and then 2 make up a double click on the card.
  w.simulate_click("canvas-card-tab:t-web-2", gui::MouseButton::Left, 1);
  w.simulate_click("canvas-card-tab:t-web-2", gui::MouseButton::Left, 2);
  settle();
  EXPECT_FALSE(wb.read(t.app()).canvas_shown());
  EXPECT_EQ(wb.read(t.app()).active_tab(), "t-web-2");
  EXPECT_FALSE(hooks->canvas());  // the grid came back: the canvas is dropped

  // The space's own card opens the space: its tabs, in place of the canvas.
  wb.update(t.app(), [](Workbench& me, gui::Context<Workbench>& cx) { me.set_canvas(true, cx); });
  // The canvas was dropped when the grid came back, so showing it again has to build its cards
  // anew.
  settle();
  ASSERT_TRUE(w.bounds_of("canvas-card-space:s-web"));
  w.simulate_click("canvas-card-space:s-web", gui::MouseButton::Left, 1);
  w.simulate_click("canvas-card-space:s-web", gui::MouseButton::Left, 2);
  settle();
  EXPECT_FALSE(wb.read(t.app()).canvas_shown());
  // The space's card selects no tab of its own: the tab opened from the canvas above is still the
  // active one.
  EXPECT_EQ(wb.read(t.app()).active_tab(), "t-web-2");
  t.run_until_parked();
}
