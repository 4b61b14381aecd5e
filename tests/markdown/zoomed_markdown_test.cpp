// Rendered markdown follows a change of the interface zoom: headings, text, quotes, tables and code.
#include <gtest/gtest.h>

#include "../support/zoomed_sizes.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/markdown/fetch.h"
#include "views/markdown/markdown.h"

namespace {

// Draws the same text through one of two renderers, chosen by `list`, so a single test body can
// cover both.
struct MarkdownView {
  std::string text;
  bool list = false;
  gui::AnyElement render(gui::Window& w, gui::Context<MarkdownView>& cx) {
    auto body = list ? forge_text::render_markdown_list(w, cx.app(), "md", text, true, {})
                     : forge_text::render_markdown(w, cx.app(), "md", text, true, {});
    return gui::div().size_full().child(std::move(body));
  }
};

TEST(ZoomedMarkdown, EveryKindOfBlockFollowsTheZoom) {
  forge_text::clear_fetch_cache();
  forge_text::set_diagram_client(nullptr);
  // Each renderer gets a fresh app, so no layout or entity carries over from the first pass.
  for (bool list : {false, true}) {
    gui::TestApp t;
    kit::init(t.app(), nullptr);
    auto view = t.app().new_entity<MarkdownView>([&](auto&) {
      return MarkdownView{"# Title\n\nSome body text.\n\n> quoted\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\nplain code\n```\n\n- item\n", list};
    });
    auto w = zoom_test::open_in_root(t, gui::AnyView(view));
    t.run_until_parked();
    w.draw();
    std::vector<zoom_test::Case> cases;
    // Row ids are built from the "md" passed to the renderers, giving md-r0 to md-r6.
    for (int row = 0; row < 7; ++row) cases.push_back({&w, "md-r" + std::to_string(row)});
    // The callback lays the window out again, so that sizes are read after the zoom has taken
    // effect.
    zoom_test::expect_scaled(t.app(), cases, 150, [&] {
      t.run_until_parked();
      w.draw();
    });
    // Both the stored zoom and the theme's percentage go back to 100, or the next pass would start
    // out already scaled.
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
  }
}

}  // namespace
