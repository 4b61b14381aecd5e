// An open block editor takes a new zoom and a new theme into the rows it already shows, and a wide
// table stays inside its column.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "../support/zoomed_sizes.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/block_editor/block_editor.h"

namespace {

using gui::px;
using views::BlockEditor;

struct Host {
  gui::AnyView child;
  gui::AnyElement render(gui::Window&, gui::Context<Host>&) {
    return gui::div().size_full().flex_col().p(px(20)).child(gui::div().id("column").w(px(600)).h(px(700)).flex_col().child(child));
  }
};

struct Editor {
  gui::TestApp t;
  gui::Entity<BlockEditor> editor;
  std::optional<gui::TestWindow> w;

  explicit Editor(std::string_view markdown, gui::WindowOptions options = {}) {
    kit::init(t.app(), nullptr);
    views::RichField::register_keys(t.app());
    editor = BlockEditor::make(t.app());
    auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(editor)}; });
    w.emplace(zoom_test::open_in_root(t, gui::AnyView(host), std::move(options)));
    editor.update(t.app(), [&](BlockEditor& e, auto& cx) { e.set_markdown(markdown, cx); });
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      t.run_until_parked();
      w->draw();
    }
  }
  const BlockEditor& e() { return editor.read(t.app()); }
  std::string block(std::size_t row) { return "block-" + std::to_string(e().field(row).id()); }
  void focus(std::size_t row) {
    editor.update(t.app(), [&](BlockEditor& b, auto& cx) { b.focus_row(row, cx); });
    settle();
  }
};

class ZoomedBlockEditor : public ::testing::Test {
 protected:
  void TearDown() override {
    state::zoom::set(100);  // the zoom and the palette are process-wide
    theme::set_zoom_percent(100);
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  }
};

TEST_F(ZoomedBlockEditor, RowsTailAndMenuFollowAChangeOfTheZoom) {
  for (std::uint32_t percent : {150u, 50u}) {
    // A window tall enough for the whole menu under the rows at 150 %.
    gui::WindowOptions tall;
    tall.bounds = gui::Bounds<gui::Pixels>{{px(0), px(0)}, {px(1280), px(1100)}};
    Editor ed("# Title\n\nA paragraph of text.\n\n- [ ] a task\n\n```\ncode\n```\n\n", tall);
    // The slash menu in a new row under the others.
    ed.editor.update(ed.t.app(), [](BlockEditor& b, auto& cx) { b.click_tail(cx); });
    ed.settle();
    ed.w->simulate_input("/");
    ed.settle();
    ASSERT_TRUE(ed.w->bounds_of("slash-menu"));
    gui::TestWindow* w = &*ed.w;
    zoom_test::expect_scaled(ed.t.app(),
                             {{w, ed.block(0)}, {w, ed.block(1)}, {w, ed.block(2)}, {w, "task-2", true}, {w, ed.block(3)},
                              {w, "block-editor-tail"}, {w, "slash-menu", true}, {w, "slash-row-0"}},
                             percent, [&] { ed.settle(); });
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
}

TEST_F(ZoomedBlockEditor, RowsTakeTheColoursOfANewTheme) {
  Editor ed("# Title\n\nA paragraph of text.\n");
  auto colour = [&](std::size_t row) {
    ed.w->draw();
    auto area = ed.w->bounds_of(ed.block(row));
    return area ? views_test::text_color_of(ed.w->scene(), *area) : std::nullopt;
  };
  auto dark_heading = colour(0), dark_text = colour(1);
  ASSERT_TRUE(dark_heading && dark_text);
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  theme::sync_kit(ed.t.app());
  ed.settle();
  auto light_heading = colour(0), light_text = colour(1);
  ASSERT_TRUE(light_heading && light_text);
  EXPECT_TRUE(views_test::same_color(*light_heading, theme::palette().fg));
  EXPECT_TRUE(views_test::same_color(*light_text, theme::palette().fg_muted));
  EXPECT_FALSE(*light_text == *dark_text);
}

TEST_F(ZoomedBlockEditor, AWideTableStaysInsideItsColumn) {
  std::string wide = "| ";
  std::string rule = "| ";
  for (int i = 0; i < 8; ++i) {
    wide += "a-rather-long-column-heading-" + std::to_string(i) + " | ";
    rule += "--- | ";
  }
  // A cell of one unbreakable word longer than the column.
  std::string url = "https://example.com/" + std::string(120, 'x');
  Editor ed("Above\n\n" + wide + "\n" + rule + "\n" + wide + "\n| " + url + " |\n\nBelow\n");
  auto column = ed.w->bounds_of("column");
  ASSERT_TRUE(column);
  auto inside = [&](const std::string& id) {
    ed.w->draw();
    auto b = ed.w->bounds_of(id);
    ASSERT_TRUE(b) << id;
    EXPECT_LE(b->right().value, column->right().value + 0.5f) << id;
    // Nor is any of its text drawn past the column.
    const float scale = ed.w->window().scale_factor();
    for (const auto& sprite : ed.w->scene().monochrome_sprites()) {
      float x = sprite.bounds.origin.x / scale, y = (sprite.bounds.origin.y + sprite.bounds.size.height / 2) / scale;
      if (y < b->origin.y.value || y > b->bottom().value) continue;
      EXPECT_LE(x + sprite.bounds.size.width / scale, column->right().value + 0.5f) << id;
    }
  };
  std::string key = std::to_string(ed.e().field(1).id());
  for (std::uint32_t percent : {100u, 150u}) {
    app::apply_zoom(ed.t.app(), percent);
    ed.settle();
    ed.editor.update(ed.t.app(), [](BlockEditor& b, auto& cx) { b.leave_for_page(cx); });
    ed.settle();
    inside("table-" + key);
    inside("block-" + key);
    // Its source, while the caret is in it, wraps in the column too.
    ed.focus(1);
    inside("block-" + key);
    inside("table-" + key);
  }
}

}  // namespace

namespace {

// Zoomed in, with the caret half way down the window, the menu fits neither under the line typed
// in nor above it: it is shortened to the larger side rather than pushed over that line.
TEST_F(ZoomedBlockEditor, AMenuTooTallForEitherSideStillLeavesTheLineTypedInVisible) {
  std::string markdown;
  for (int i = 0; i < 24; ++i) markdown += "line " + std::to_string(i) + "\n\n";
  Editor ed(markdown);
  app::apply_zoom(ed.t.app(), 150);
  ed.settle();
  const gui::Pixels height = ed.w->window().viewport_size().height;
  // The drawn row nearest the middle of the window.
  std::size_t row = 0;
  float best = 1e9f;
  for (std::size_t i = 0; i < ed.e().row_count(); ++i)
    if (auto b = ed.w->bounds_of(ed.block(i)); b && std::abs((b->top() + b->bottom()).value / 2 - height.value / 2) < best) {
      best = std::abs((b->top() + b->bottom()).value / 2 - height.value / 2);
      row = i;
    }
  ed.focus(row);
  ed.w->simulate_keystrokes("end");
  ed.settle();
  ed.w->simulate_input(" /");
  ed.settle();
  ASSERT_TRUE(ed.e().menu());
  auto line = ed.w->bounds_of(ed.block(row));
  auto popup = ed.w->bounds_of("slash-menu");
  ASSERT_TRUE(line && popup);
  EXPECT_TRUE(popup->bottom() <= line->top() || popup->top() >= line->bottom())
      << "menu " << popup->top().value << ".." << popup->bottom().value << ", line " << line->top().value << ".."
      << line->bottom().value;
  EXPECT_GE(popup->top().value, 0.f);
  EXPECT_LE(popup->bottom().value, height.value);
  // Its rows still scroll into reach.
  auto list = ed.w->bounds_of("slash-menu-list");
  ASSERT_TRUE(list);
  EXPECT_GT(list->size.height.value, 100.f);
}

}  // namespace
