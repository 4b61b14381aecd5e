#pragma once
// A window on the test platform around any body, with the kit, the program's assets and theme,
// and helpers that read back what the user sees.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace views_test {

struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().flex().flex_col().items_start().child(body(w, cx.app()));
  }
};

// Sets the interface zoom for the life of the value.
struct ZoomScope {
  explicit ZoomScope(std::uint32_t percent) { state::zoom::set(percent); }
  ~ZoomScope() { state::zoom::set(100); }
};

struct Fixture {
  gui::TestApp t;
  gui::Entity<Page> page;
  gui::Entity<kit::Root> root;
  std::optional<gui::TestWindow> w;

  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body, bool light = false)
      : page(setup(t.app(), light).new_entity<Page>([&](auto&) { return Page{std::move(body)}; })),
        root(kit::Root::make(t.app(), gui::AnyView(page))) {
    auto r = root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  static gui::App& setup(gui::App& app, bool light) {
    kit::init(app, std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(light ? theme::light_defaults() : theme::dark_defaults(),
                                            light ? theme::PaletteKind::Light : theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(app);
    return app;
  }
  void redraw() {
    t.run_until_parked();
    w->window().refresh();
    w->draw();
  }
  gui::Window& window() { return w->window(); }
  gui::Bounds<gui::Pixels> bounds(std::string_view id) {
    auto b = w->bounds_of(id);
    EXPECT_TRUE(b) << "no element " << id;
    return b.value_or(gui::Bounds<gui::Pixels>{});
  }
  std::size_t dialogs() { return root.read(t.app()).dialog_count(); }
};

// The characters painted inside `area` (spaces are not painted), in reading order.
std::string text_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area);
// Every painted character of the window.
std::string all_text(const gui::Scene& scene);
// The colour of the first glyph of `word` found in `area`'s text.
std::optional<gui::Rgba> text_color_of(const gui::Scene& scene, gui::Bounds<gui::Pixels> area);
// The first glyph of the character `c` the window's frame painted inside the element `id`.
std::optional<gui::MonochromeSprite> glyph_sprite(gui::TestWindow& w, std::string_view id, char c);
// The SVG sprites whose asset path is `path`.
std::vector<gui::MonochromeSprite> svgs(const gui::Scene& scene, std::string_view path);
bool same_color(gui::Rgba a, gui::Hsla b);
// Whether a quad with this solid background lies inside `area`.
bool has_fill_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area, gui::Hsla color);
std::string without_spaces(std::string s);

}  // namespace views_test
