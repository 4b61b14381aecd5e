// The issue page follows a zoom that changes while it is open: the title's text and the space
// under the comment box are the page's own pixel sizes. Its texts take their roles' colours.
#include <gtest/gtest.h>

#include "../support/hub_page.h"
#include "../support/ui_fixture.h"
#include "page_connection.h"
#include "gui/window.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/issue_page/page.h"

namespace {

class IssuePageZoom : public test_support::HubPageTest {
 protected:
  void TearDown() override {
    HubPageTest::TearDown();
    state::zoom::set(100);
    theme::set_zoom_percent(100);
  }
  // The largest text size painted inside element `id`.
  float text_size_in(std::string_view id) {
    auto area = w->bounds_of(id);
    if (!area) return -1;
    const float scale = w->window().scale_factor();
    float size = 0;
    for (const auto& s : w->scene().monochrome_sprites()) {
      const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
      gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (g && area->contains(c)) size = std::max(size, g->font_size);
    }
    return size;
  }
  float height_of(std::string_view id) {
    auto b = w->bounds_of(id);
    return b ? b->size.height.value : -1;
  }
};

TEST_F(IssuePageZoom, TheTitleAndTheCommentBoxFollowAZoomChangedWhileOpen) {
  open_page<IssuePage>([](gui::Window& win, gui::App& cx) {
    return IssuePage::make(cx, issue_page_test::client(), "i-2", win.id());
  });
  settle();
  ASSERT_TRUE(w->bounds_of("issue-title"));
  struct Seen {
    float title, tail;
  };
  auto look = [&] {
    settle();
    // The comment box's tail is the last one drawn.
    return Seen{text_size_in("issue-title"), height_of("block-editor-tail")};
  };
  const Seen at_100 = look();
  app::apply_zoom(t.app(), 150);
  const Seen at_150 = look();
  app::apply_zoom(t.app(), 50);
  const Seen at_50 = look();
  EXPECT_FLOAT_EQ(at_100.title, 24);
  EXPECT_FLOAT_EQ(at_150.title, 36);
  EXPECT_FLOAT_EQ(at_50.title, 12);
  EXPECT_FLOAT_EQ(at_100.tail, 12);
  EXPECT_FLOAT_EQ(at_150.tail, 18);
  EXPECT_FLOAT_EQ(at_50.tail, 6);
}

// Text takes the palette colour of its role: body text is fg-subtle, strong text fg-muted.
TEST_F(IssuePageZoom, BodyAndStrongTextsTakeTheirRolesColours) {
  open_page<IssuePage>([](gui::Window& win, gui::App& cx) {
    return IssuePage::make(cx, issue_page_test::client(), "i-2", win.id());
  });
  settle();
  const auto& pal = theme::palette();
  auto heading = views_test::glyph_sprite(*w, "issue-activity", 'A');
  ASSERT_TRUE(heading);
  EXPECT_TRUE(views_test::same_color(heading->color, pal.fg_muted)) << "\"Activity\" is strong text";
  // An issue the hub does not have says so in body text.
  open_page<IssuePage>([](gui::Window& win, gui::App& cx) {
    return IssuePage::make(cx, issue_page_test::client(), "i-none", win.id());
  });
  settle();
  auto missing = views_test::glyph_sprite(*w, "issue-not-found", 'T');
  ASSERT_TRUE(missing);
  EXPECT_TRUE(views_test::same_color(missing->color, pal.fg_subtle)) << "the not-found text is body text";
}

// A page a few words wide (a small window beside the context panel): the column's side padding
// gives way so the title wraps between its words, not a letter or two a line; a wide page keeps it.
TEST_F(IssuePageZoom, ANarrowPageWrapsTheTitleBetweenItsWords) {
  struct Case {
    float width;
    std::uint32_t zoom;
  };
  for (const Case c : {Case{100, 100}, Case{150, 100}, Case{200, 150}}) {
    app::apply_zoom(t.app(), c.zoom);
    open_page<IssuePage>([](gui::Window& win, gui::App& cx) {
      return IssuePage::make(cx, issue_page_test::client(), "i-2", win.id());
    }, c.width, 900);
    settle();
    std::string title = text("issue-title");
    // Spaces are not drawn: each line must be whole words, in order.
    const std::vector<std::string> words = {"Rate", "limits", "for", "the", "public", "API"};
    std::size_t next = 0;
    for (std::size_t at = 0; at <= title.size();) {
      const std::size_t end = std::min(title.find('\n', at), title.size());
      const std::string line = title.substr(at, end - at);
      std::string whole;
      while (next < words.size() && whole.size() < line.size()) whole += words[next++];
      EXPECT_EQ(line, whole) << c.width << " px at " << c.zoom << " %:\n" << title;
      at = end + 1;
    }
    EXPECT_EQ(next, words.size()) << title;
  }
  app::apply_zoom(t.app(), 100);
  open_page<IssuePage>([](gui::Window& win, gui::App& cx) {
    return IssuePage::make(cx, issue_page_test::client(), "i-2", win.id());
  }, 600, 900);
  settle();
  ASSERT_TRUE(w->bounds_of("issue-title"));
  EXPECT_FLOAT_EQ(w->bounds_of("issue-title")->origin.x.value, 32);
}

}  // namespace
