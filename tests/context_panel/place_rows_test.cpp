// A document's linked places: names, missing places, ids by position, and the two clicks.
#include "../support/ui_fixture.h"
#include "views/context_panel/place_rows.h"
#include "views/ui/common.h"

namespace {

TEST(PlaceRows, NamesIdsAndClicks) {
  std::vector<api::DocumentLink> links = {{api::DocumentLinkKind::Space, "s-gone"},
                                          {api::DocumentLinkKind::Group, "g1"},
                                          {api::DocumentLinkKind::Space, "s1"}};
  editor_details::Names spaces = {{"s1", std::string(120, 'n')}}, groups = {{"g1", "Product"}};
  std::vector<std::string> opened;
  std::vector<std::string> unlinked;
  editor_details::PlaceActions actions;
  actions.open_space = [&](const std::string& id, gui::Window&, gui::App&) { opened.push_back(id); };
  actions.unlink = [&](const api::DocumentLink& l, gui::Window&, gui::App&) { unlinked.push_back(l.id); };
  views_test::Fixture f([&](gui::Window&, gui::App&) {
    auto col = gui::div().id("links").w(gui::px(240)).flex().flex_col();
    for (auto& r : editor_details::place_rows(links, 3, spaces, groups, actions)) col.child(std::move(r));
    return gui::AnyElement(std::move(col));
  });
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("details-link-3")), "Missingspace");
  EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("details-link-4")), "Product");
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/branch.svg").size(), 2u);
  EXPECT_EQ(views_test::svgs(f.w->scene(), "icons/folder.svg").size(), 1u);
  // A long name is cut and the unlink button stays in the row.
  auto links_box = f.bounds("links");
  auto button = f.bounds("details-unlink-5");
  EXPECT_LE(button.origin.x + button.size.width, links_box.origin.x + links_box.size.width);
  // Only the space the workspace has looks and acts like a link: a group and a missing space
  // take neither the pointer nor the hover, and open nothing.
  auto cursor_over = [&](const char* id) {
    f.w->simulate_mouse_move(f.bounds(id).center());
    f.w->draw();
    return f.w->window().cursor();
  };
  for (const char* id : {"details-link-3", "details-link-4"}) {
    SCOPED_TRACE(id);
    EXPECT_NE(cursor_over(id), gui::CursorStyle::PointingHand);
    EXPECT_FALSE(views_test::has_fill_in(f.w->scene(), f.bounds(id), ui::pal().hover));
    f.w->simulate_click(id);
  }
  EXPECT_EQ(cursor_over("details-link-5"), gui::CursorStyle::PointingHand);
  EXPECT_TRUE(views_test::has_fill_in(f.w->scene(), f.bounds("details-link-5"), ui::pal().hover));
  f.w->simulate_click("details-link-5");
  f.w->simulate_click("details-unlink-4");
  f.w->simulate_click("details-unlink-3");
  EXPECT_EQ(opened, std::vector<std::string>{"s1"});
  EXPECT_EQ(unlinked, (std::vector<std::string>{"g1", "s-gone"}));
}

}  // namespace
