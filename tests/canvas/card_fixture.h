/*
 * Starts a test app, draws a caller's function in its one window and reads the painted scene back.
 * The fixture's constructor installs the kit and palette, wraps the body in a page and a root,
 * opens the window and draws once, so a test can look at the scene straight away. After a change,
 * a redraw paints the window again before the readers look at it.
 */
#pragma once
// A window on the test platform with the kit, the program's assets and theme, around a body that
// the test builds each frame, and readers of what it painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "theme/palette.h"

namespace canvas_test {

struct Page {
  std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
  gui::AnyElement render(gui::Window& w, gui::Context<Page>& cx) {
    return gui::div().size_full().relative_().child(body(w, cx.app()));
  }
};

// Members initialise in declared order: the page needs the app and the root needs the page, so
// they cannot be reordered.
struct Fixture {
  gui::TestApp t;
  gui::Entity<Page> page;
  gui::Entity<kit::Root> root;
  std::optional<gui::TestWindow> w;

  explicit Fixture(std::function<gui::AnyElement(gui::Window&, gui::App&)> body)
      : page(setup(t.app()).new_entity<Page>([&](auto&) { return Page{std::move(body)}; })),
        root(kit::Root::make(t.app(), gui::AnyView(page))) {
    auto r = root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  // Returns the app so that it can run inside the page's initialiser, before the page and root are
  // made.
  static gui::App& setup(gui::App& app) {
    kit::init(app, std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(app);
    return app;
  }
  void redraw() {
    // Queued work runs first so that its effects are in this frame.
    t.run_until_parked();
    w->window().refresh();
    w->draw();
  }
};

// The asset paths of the SVG icons painted inside `area`, sorted.
inline std::vector<std::string> svg_paths_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area, float scale) {
  std::vector<std::string> out;
  for (const auto& s : scene.monochrome_sprites()) {
    const auto* k = std::get_if<gui::SvgKey>(&s.source);
    if (!k) continue;
    // Sprite bounds are divided by the scale to compare with `area`: at scale 2, x 40 and width 20
    // give centre 25.
    gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                   gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (area.contains(centre)) out.emplace_back(k->path.view());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::optional<gui::Rgba> svg_color(const gui::Scene& scene, std::string_view path) {
  for (const auto& s : scene.monochrome_sprites())
    if (auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path.view() == path) return s.color;
  return std::nullopt;
}

inline bool same_color(gui::Rgba a, gui::Hsla b) {
  gui::Rgba c = b.to_rgba();
  return std::abs(a.r - c.r) < 0.01f && std::abs(a.g - c.g) < 0.01f && std::abs(a.b - c.b) < 0.01f && std::abs(a.a - c.a) < 0.01f;
}

}  // namespace canvas_test
