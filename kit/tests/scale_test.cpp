/*
 * Measures controls of the kit in a test window at several theme scales. One window holds buttons,
 * text fields, a dropdown, a switch, a scrollable area, two dialogs and an open menu; a local
 * function sets the scale, redraws and reads back the sizes. Sizes at scale 1 serve as the base:
 * the kit's own sizes must grow and shrink in proportion, while a height or width given by the
 * caller must not move. The base is measured again at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/test_platform.h"
#include "kit/kit.h"

namespace {

using gui::px;

// Calls the body on every render, so controls built inside it are built anew, while the editors it
// captures live on between frames.
struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) { return gui::div().size_full().p(px(20)).child(body(w, cx.app())); }
};

// A missing element records a failure and gives -1, so the test goes on and reports the other
// sizes too.
float height_of(gui::TestWindow& w, const std::string& id) {
  auto b = w.bounds_of(id);
  EXPECT_TRUE(b) << id;
  return b ? b->size.height.value : -1;
}
float width_of(gui::TestWindow& w, const std::string& id) {
  auto b = w.bounds_of(id);
  EXPECT_TRUE(b) << id;
  return b ? b->size.width.value : -1;
}

// One window of kit controls, a dialog over them and a context menu open; every control is made
// once, before any scale is set, so a scale set later has to reach the ones already made.
TEST(Scale, KitSizesFollowTheThemesScaleAndCallerSizesStayAsGiven) {
  gui::TestApp t;
  kit::init(t.app());
  auto preset = kit::TextEditor::make(t.app(), kit::EditorOptions::input("Preset"));
  kit::EditorOptions own = kit::EditorOptions::input("Own");
  own.height = px(36);
  own.font_size = px(14);
  auto sized = kit::TextEditor::make(t.app(), own);
  gui::ScrollHandle handle;
  auto page = t.app().new_entity<Page>([&](auto&) {
    // The body outlives the lambda that returns it, so it holds its own copies of the two editor
    // handles; the scroll handle stays a reference to the test's local.
    return Page{[&, preset, sized](gui::Window&, gui::App& cx) {
      auto rows = gui::div().flex_none().flex_col();
      // 40 rows of 30 px make 1200 px in a box 300 px high, so there is something to scroll and a
      // scrollbar to measure.
      for (int i = 0; i < 40; ++i) rows.child(gui::div().flex_none().h(px(30)).child("row"));
      auto none = [](bool, gui::Window&, gui::App&) {};
      return gui::AnyElement(
          gui::div().flex().flex_col().items_start()
              .child(kit::Button("ok", "OK").build(cx))
              .child(kit::Button("small", "Small").size(kit::ButtonSize::Small).build(cx))
              .child(gui::div().id("preset-box").w(px(200)).flex().flex_col().child(gui::AnyView(preset)))
              .child(gui::div().id("sized-box").w(px(200)).flex().flex_col().child(gui::AnyView(sized)))
              .child(gui::div().w(px(200)).child(kit::dropdown(cx, "mode", {{"a", "Alpha"}}, gui::SharedString("a"), "Pick", {})))
              .child(kit::switch_toggle(cx, "switch", true, none))
              .child(kit::open_menu_layer(cx, "menu"))
              .child(gui::div().w(px(200)).h(px(300)).child(kit::scrollable("area", std::move(rows), handle))));
    }};
  });
  auto root = kit::Root::make(t.app(), gui::AnyView(page));
  auto w = t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); });
  w.draw();
  t.app().update([&](gui::App& cx) {
    kit::open_menu("menu", {kit::MenuItem::action("open", "Open", [](gui::Window&, gui::App&) {})}, {px(300), px(20)}, w.window(), cx);
    root.update(cx, [&](kit::Root& r, gui::Context<kit::Root>& c) {
      r.open_dialog({}, [](gui::Window&, gui::App& app) {
        return kit::DialogContent{"Rename", "Body", kit::Button("cancel", "Cancel").build(app)};
      }, w.window(), c);
      // The first dialog leaves its options empty and takes the kit's width; this one asks for 400
      // px.
      r.open_dialog({px(400)}, [](gui::Window&, gui::App&) { return kit::DialogContent{"Own width", "Body", {}}; }, w.window(), c);
    });
  });
  t.run_until_parked();
  w.draw();
  ASSERT_TRUE(w.bounds_of("dialog-1") && w.bounds_of("dialog-2"));
  auto menu = kit::open_menu_of("menu", t.app());
  ASSERT_TRUE(menu);
  // The menu's element id holds a number known only once it is open, so it is read from the menu
  // itself.
  const std::string menu_id = "popup-menu-" + std::to_string(menu->id());

  struct Sizes {
    float button, small_button, field, dropdown, switch_width, title, menu_row, menu_width, scrollbar, dialog;
    float own_field, own_dialog;
  };
  auto measure = [&](float scale) {
    kit::Theme theme = kit::Theme::dark();
    theme.scale = scale;
    kit::set_theme(t.app(), theme);
    // Sizes are read only after a draw with the new theme; bounds from the frame before would
    // still show the old scale.
    w.window().refresh();
    w.draw();
    Sizes s{};
    s.button = height_of(w, "ok");
    s.small_button = height_of(w, "small");
    s.field = height_of(w, "preset-box");
    s.dropdown = height_of(w, "mode");
    s.menu_row = height_of(w, "menu-item-open");
    s.menu_width = width_of(w, menu_id);
    s.switch_width = width_of(w, "switch");
    s.title = height_of(w, "dialog-title");
    s.scrollbar = width_of(w, "area.scrollbar");
    s.dialog = width_of(w, "dialog-1");
    s.own_field = height_of(w, "sized-box");
    s.own_dialog = width_of(w, "dialog-2");
    return s;
  };
  const Sizes one = measure(1.0f);
  // At scale 1 the kit draws at its sizes of before it had a scale.
  EXPECT_EQ(one.button, 32);
  EXPECT_EQ(one.small_button, 24);
  EXPECT_EQ(one.field, 32);
  EXPECT_EQ(one.dropdown, 32);
  EXPECT_EQ(one.switch_width, 36);
  EXPECT_EQ(one.menu_row, 28);
  EXPECT_EQ(one.menu_width, 160);
  EXPECT_EQ(one.scrollbar, 10);
  EXPECT_EQ(one.dialog, 480);
  // The scale goes up, down and up again, so a size computed from the last scale instead of the
  // base would show.
  for (float k : {1.5f, 0.5f, 2.0f}) {
    SCOPED_TRACE("scale " + std::to_string(k));
    const Sizes s = measure(k);
    struct Row {
      const char* what;
      float base, now;
    } rows[] = {{"button", one.button, s.button},          {"small button", one.small_button, s.small_button},
                {"field", one.field, s.field},             {"dropdown", one.dropdown, s.dropdown},
                {"switch", one.switch_width, s.switch_width}, {"dialog title", one.title, s.title},
                {"menu row", one.menu_row, s.menu_row},    {"menu width", one.menu_width, s.menu_width},
                {"scrollbar", one.scrollbar, s.scrollbar}, {"dialog width", one.dialog, s.dialog}};
    // For example, the 28 px menu row must be 42 at 1.5 and the 480 px dialog 240 at 0.5. The
    // tolerance absorbs float rounding.
    for (const Row& r : rows) EXPECT_NEAR(r.now, r.base * k, 0.05f) << r.what;
    // The caller's own sizes are not the kit's to scale.
    EXPECT_EQ(s.own_field, 36);
    EXPECT_EQ(s.own_dialog, 400);
  }
  // Back at 1, all is as it was.
  const Sizes again = measure(1.0f);
  EXPECT_EQ(again.field, one.field);
  // The title has no fixed number above, so it is only held against its own size at scale 1.
  EXPECT_EQ(again.title, one.title);
}

}  // namespace
