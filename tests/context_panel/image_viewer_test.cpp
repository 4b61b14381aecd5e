// The shared image viewer: fitting, the header, and the action that closes the dialog first.
#include "../support/ui_fixture.h"
#include "kit/root.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/dialogs/image_viewer.h"

namespace {

TEST(ImageViewer, FitsInsideTheBoxKeepingProportions) {
  auto wide = dialogs::fit_inside({400, 100}, 800, 560);
  EXPECT_FLOAT_EQ(wide.width, 800);  // touches the left and right sides
  EXPECT_FLOAT_EQ(wide.height, 200);
  auto tall = dialogs::fit_inside({100, 400}, 800, 560);
  EXPECT_FLOAT_EQ(tall.height, 560);
  EXPECT_FLOAT_EQ(tall.width, 140);
}

TEST(ImageViewer, HeaderAndAction) {
  views_test::Fixture f([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  auto picture = std::make_shared<gui::RenderImage>();
  picture->size = {400, 100};
  picture->rgba.assign(400 * 100 * 4, 200);
  std::size_t dialogs_when_run = 9;
  dialogs::ImageViewer v;
  v.image = picture;
  v.title = std::string(200, 'x');
  v.subtitle = "3m";
  v.width = 400;
  v.height = 300;
  v.action = dialogs::ImageAction{"Open beside", [&](gui::Window&, gui::App&) { dialogs_when_run = f.dialogs(); }};
  f.t.app().update([&](gui::App& cx) { dialogs::open_image_viewer(f.window(), cx, v); });
  f.redraw();
  auto image = f.bounds("image-viewer-image");
  auto box = f.bounds("image-viewer-box");
  EXPECT_EQ(image.size.width, gui::px(400));
  EXPECT_EQ(image.size.height, gui::px(100));
  EXPECT_EQ(image.origin.y - box.origin.y, gui::px(100));  // centred along the other axis
  // The dialog is 32 px wider than the box, which sits in its middle.
  auto dialog = f.bounds("dialog-1");
  EXPECT_EQ(dialog.size.width, box.size.width + gui::px(32));
  EXPECT_EQ(box.origin.x - dialog.origin.x, dialog.right() - box.right());
  auto title = f.bounds("image-viewer-title");
  auto button = f.bounds("image-viewer-open");
  EXPECT_LT(title.origin.x + title.size.width, button.origin.x + gui::px(1));  // the long title leaves the button in view
  EXPECT_TRUE(f.w->bounds_of("image-viewer-subtitle"));
  f.w->simulate_click("image-viewer-open");
  f.redraw();
  EXPECT_EQ(dialogs_when_run, 0u);
  EXPECT_EQ(f.dialogs(), 0u);
  // The caller sizes the box for the zoom; the dialog's own 32 px grow with it.
  state::zoom::set(150);
  theme::set_zoom_percent(150);
  f.t.app().update([&](gui::App& cx) { dialogs::open_image_viewer(f.window(), cx, v); });
  f.redraw();
  EXPECT_EQ(f.bounds("dialog-2").size.width, f.bounds("image-viewer-box").size.width + gui::px(48));
  state::zoom::set(100);
  theme::set_zoom_percent(100);
  f.t.app().update([&](gui::App& cx) { kit::close_dialog(f.window(), cx); });
  f.redraw();
  EXPECT_EQ(f.dialogs(), 0u);
}

}  // namespace
