// The icon picker's dialog takes the width of the zoom in force, also after a change while open.
#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/kit.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/pickers/icon_picker.h"

namespace {

using namespace icon_picker;

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div().size_full(); }
};

TEST(IconPickerZoom, TheDialogWidthFollowsTheZoom) {
  gui::TestApp t;
  kit::init_text_input(t.app());
  kit::init_dialogs(t.app());
  kit::init_menus(t.app());
  auto root = kit::Root::make(t.app(), gui::AnyView(t.app().new_entity<Blank>([](auto&) { return Blank{}; })));
  gui::WindowOptions options;
  // At 150 percent the dialog is 690 px wide, so a 1600 px window leaves it room at each zoom
  // tried here.
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1600), gui::px(1200)}};
  gui::TestWindow w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, options);
  w.draw();
  Subject subject;
  subject.kind = Kind::Space;
  subject.name = "acme";
  auto picker = inputs(
      subject, [](const IconChange&) -> corvex::Result<void> { return corvex::ok(); }, [](gui::Window&, gui::App&) {},
      w.window(), t.app());
  // Runs the queued work and draws before measuring, since the bounds come from the last frame.
  // The dialog's id is read from the picker at each call. If nothing was drawn under that id the
  // result is -1, which fails the comparison.
  auto width = [&] {
    t.run_until_parked();
    w.draw();
    auto b = w.bounds_of("dialog-" + std::to_string(picker.read(t.app()).dialog));
    return b ? b->size.width.value : -1;
  };
  EXPECT_FLOAT_EQ(width(), 460);
  app::apply_zoom(t.app(), 150);
  // 460 * 150 / 100 = 690, and at 50 percent below, 230.
  EXPECT_FLOAT_EQ(width(), 690);
  app::apply_zoom(t.app(), 50);
  EXPECT_FLOAT_EQ(width(), 230);
  // Puts the zoom back. set_zoom_percent takes no app, so its value is not tied to this test's
  // TestApp.
  app::apply_zoom(t.app(), 100);
  theme::set_zoom_percent(100);
}

}  // namespace
