// The agents listing at other interface zooms: columns, heads and rows grow with the text, and a
// zoom change while the page is open measures its rows again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixture.h"
#include "../support/ui_fixture.h"
#include "views/app/zoom.h"

namespace {

using namespace listing_test;

// Enough agents that the list runs well past the window.
Feeds many_agents() {
  Feeds f = demo_feeds();
  for (int i = 0; i < 40; ++i) f.conversations.push_back(conversation("c-more-" + std::to_string(i), "s-web", 500 - i));
  return f;
}

struct Zoomed {
  explicit Zoomed(gui::App& app, std::uint32_t percent) : app(app) { app::apply_zoom(app, percent); }
  ~Zoomed() { app::apply_zoom(app, 100); }  // the zoom is process-wide
  gui::App& app;
};

float glyph_height(Bench& b, gui::Bounds<gui::Pixels> area) {
  b.w->draw();
  const float scale = b.w->window().scale_factor();
  float tallest = 0;
  for (const auto& s : b.w->scene().monochrome_sprites()) {
    if (!std::holds_alternative<gui::RenderGlyphParams>(s.source)) continue;
    const gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                         gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (area.contains(centre)) tallest = std::max(tallest, s.bounds.size.height / scale);
  }
  return tallest;
}

std::map<std::string, float> measure(std::uint32_t zoom) {
  Bench b(ListingKind::Agents);
  Zoomed z(b.t.app(), zoom);
  b.push(demo_feeds());
  std::map<std::string, float> m;
  // The columns of fixed width: status, agent, space, branch, steps and updated.
  for (int head : {0, 1, 3, 4, 6, 7}) {
    const std::string id = "list-head-" + std::to_string(head);
    EXPECT_TRUE(b.shown(id)) << id;
    if (auto bounds = b.w->bounds_of(id)) m[id + " width"] = bounds->size.width.value;
  }
  m["head height"] = b.w->bounds_of("list-head-2")->size.height.value + 1;  // over the heads' hairline
  const auto row = b.w->bounds_of("list-conversation-c-login");
  EXPECT_TRUE(row);
  if (row) {
    m["row height"] = row->size.height.value;
    m["row text"] = glyph_height(b, *row);
  }
  return m;
}

TEST(ListingZoom, ColumnsHeadsAndRowsGrowWithTheZoom) {
  const auto normal = measure(100);
  EXPECT_FLOAT_EQ(normal.at("list-head-3 width"), 160);
  for (std::uint32_t zoom : {150u, 50u}) {
    const float z = static_cast<float>(zoom) / 100;
    const auto zoomed = measure(zoom);
    for (const auto& [what, value] : normal) {
      EXPECT_GT(value, 0.f) << what << " at 100 %";
      ASSERT_TRUE(zoomed.count(what)) << what;
      const float slack = what.ends_with("text") ? 1.f : 0.01f;
      EXPECT_NEAR(zoomed.at(what), value * z, slack) << what << " at " << zoom << " %";
    }
  }
}

// Rows measured before the zoom changed, out of view now, are not kept at their old heights: the
// scrollbar and the jump to a row go by the rows as they are drawn now.
TEST(ListingZoom, AZoomChangeMeasuresTheRowsAgain) {
  Bench b(ListingKind::Agents);
  b.push(many_agents());
  const gui::RowHeights& measured = b.state().rows_state.s_->heights;
  std::vector<std::optional<gui::Pixels>> before(measured.begin(), measured.end());
  ASSERT_GT(measured.measured(), 0u);
  Zoomed z(b.t.app(), 150);
  b.redraw();
  const gui::RowHeights& heights = measured;
  ASSERT_EQ(heights.size(), before.size());
  ASSERT_GT(heights.measured(), 0u);
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (heights[i] && before[i]) {
      EXPECT_NEAR(heights[i]->value, before[i]->value * 1.5f, 0.5f) << "row " << i << " kept its height at 100 %";
    }
}

}  // namespace

// A row narrower than the fixed widths (a large zoom in a small window) takes the room from the
// columns of names: the title and the last action keep theirs, the numbers keep their columns.
TEST(ListingZoom, ANarrowRowKeepsRoomForTheTitle) {
  Bench b(ListingKind::Agents);
  Zoomed z(b.t.app(), 150);
  b.t.platform().windows.back()->resize({gui::px(1000), gui::px(800)});
  b.push(demo_feeds());
  auto width = [&](int head) { return b.w->bounds_of("list-head-" + std::to_string(head))->size.width.value; };
  EXPECT_GE(width(2), 240.f) << "the title";
  EXPECT_GE(width(5), 180.f) << "the last action";
  EXPECT_FLOAT_EQ(width(0), 54.f);
  EXPECT_FLOAT_EQ(width(6), 144.f);
  EXPECT_FLOAT_EQ(width(7), 168.f);
  EXPECT_LT(width(3), 240.f) << "the space gives way";
  float total = 0;
  for (int head = 0; head < 8; ++head) total += width(head);
  EXPECT_LE(total, 1000.5f);
}

namespace {

// The search field of each filtered listing shows its whole placeholder, at 100 % and at 150 %.
TEST(ListingZoom, TheSearchFieldShowsItsWholePlaceholder) {
  struct Case {
    ListingKind kind;
    const char* bar;
    const char* placeholder;
  };
  for (const Case& c : {Case{ListingKind::Agents, "agents-filters", "Search name, branch, space, action\u2026"},
                        Case{ListingKind::PullRequests, "pulls-filters", "Search title, number, branch\u2026"},
                        Case{ListingKind::Processes, "processes-filters", "Search name, command, port\u2026"}})
    for (std::uint32_t zoom : {100u, 150u}) {
      Bench b(c.kind);
      Zoomed z(b.t.app(), zoom);
      b.push(demo_feeds());
      const std::string field = std::string(c.bar) + "-search";
      ASSERT_TRUE(b.shown(field)) << field;
      // Every word, then the ellipsis glyph.
      const std::string words = no_spaces(std::string(c.placeholder).substr(0, std::string(c.placeholder).size() - 3));
      const std::string got = views_test::text_in(b.w->scene(), *b.w->bounds_of(field));
      EXPECT_TRUE(got.rfind(words, 0) == 0 && got.size() > words.size()) << field << " at " << zoom << " %: " << got;
      EXPECT_GE(b.w->bounds_of(field)->size.width.value, 240.f * static_cast<float>(zoom) / 100) << "never narrower than 240 px";
    }
}

}  // namespace

// In a page as narrow as a 760 px window leaves it, the page's own crumb and the History switch
// stay in the header, inside the page.
TEST(ListingZoom, ANarrowHeaderKeepsThePagesCrumbAndItsControls) {
  Bench b(ListingKind::Agents);
  b.t.platform().windows.back()->resize({gui::px(500), gui::px(800)});
  b.push(demo_feeds());
  auto history = b.w->bounds_of("agents-history");
  ASSERT_TRUE(history);
  EXPECT_LE(history->origin.x.value + history->size.width.value, 500.f);
  bool crumb_shown = false;
  for (const char* id : {"crumb-1-Agents", "crumb-0-Agents"})
    if (auto c = b.w->bounds_of(id)) crumb_shown = crumb_shown || c->size.width.value >= 20;
  EXPECT_TRUE(crumb_shown);
}

// The processes page's count gives way before its grouping switch, which stays inside a narrow page.
TEST(ListingZoom, ANarrowProcessesHeaderKeepsItsGroupingSwitch) {
  Bench b(ListingKind::Processes);
  b.t.platform().windows.back()->resize({gui::px(320), gui::px(800)});
  b.push(demo_feeds());
  auto group = b.w->bounds_of("processes-group");
  ASSERT_TRUE(group);
  EXPECT_LE(group->origin.x.value + group->size.width.value, 320.f);
}

// A page narrower than the search field (a 560 px window beside the sidebar): the field takes the
// bar's width instead of running out of the page.
TEST(ListingZoom, InANarrowPageTheSearchFieldStaysInside) {
  Bench b(ListingKind::Agents);
  Zoomed z(b.t.app(), 110);
  b.t.platform().windows.back()->resize({gui::px(260), gui::px(800)});
  b.push(demo_feeds());
  const auto field = b.w->bounds_of("agents-filters-search"), bar = b.w->bounds_of("agents-filters");
  ASSERT_TRUE(field && bar);
  EXPECT_LE(field->origin.x.value + field->size.width.value, bar->origin.x.value + bar->size.width.value + 0.5f);
  EXPECT_LE(field->origin.x.value + field->size.width.value, 260.5f);
}
