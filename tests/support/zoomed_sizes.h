#pragma once
// Sizes as the user sees them at one zoom and the next: an element's bounds and the largest text
// drawn inside it, and a table of elements that must all grow or shrink with the zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "kit/root.h"
#include "views/app/zoom.h"

namespace zoom_test {

// What the user sees of an element: its size and the largest text drawn inside it.
struct Drawn {
  float width = 0, height = 0, text = 0;
};

inline Drawn drawn(gui::TestWindow& w, const std::string& id) {
  w.draw();
  auto area = w.bounds_of(id);
  if (!area) return {};
  Drawn d{area->size.width.value, area->size.height.value, 0};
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

// In the kit's root, as the program shows every view: its rem follows the zoom.
inline gui::TestWindow open_in_root(gui::TestApp& t, gui::AnyView view, gui::WindowOptions options = {}) {
  auto root = kit::Root::make(t.app(), std::move(view));
  return t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }, std::move(options));
}

struct Case {
  gui::TestWindow* window;
  std::string id;
  bool width = false;  // the width is the element's own, not its column's
  bool height = true;  // the height is the element's own, not its pane's
};

// Each element drawn at `percent` is that much larger than at 100 %: the zoom changes while the
// views are open.
inline void expect_scaled(gui::App& app, const std::vector<Case>& cases, std::uint32_t percent, const std::function<void()>& settle) {
  // The program's own sizes at 100 % first, as it starts with them, rather than the kit's defaults.
  app::apply_zoom(app, 100);
  settle();
  std::vector<Drawn> before;
  for (const Case& c : cases) before.push_back(drawn(*c.window, c.id));
  app::apply_zoom(app, percent);
  settle();
  const float f = static_cast<float>(percent) / 100.0f;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Drawn now = drawn(*cases[i].window, cases[i].id);
    ASSERT_GT(before[i].height, 0) << cases[i].id;
    if (cases[i].height) {
      EXPECT_NEAR(now.height, before[i].height * f, 1.0f) << cases[i].id << " at " << percent;
    }
    EXPECT_NEAR(now.text, before[i].text * f, 0.01f) << cases[i].id << " at " << percent;
    if (cases[i].width) {
      EXPECT_NEAR(now.width, before[i].width * f, 1.0f) << cases[i].id << " at " << percent;
    }
  }
}

}  // namespace zoom_test
