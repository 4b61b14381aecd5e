// The Codebase tab: the listing's tree, folder clicks, the filter and its Enter, failures.
#include "panel_fixture.h"

namespace {

using ctx_test::PanelFixture;
namespace pe = views::workbench::panel_event;

context_panel::PaneContext shell() {
  auto p = ctx_test::rate_pane();
  p.conversation_id.reset();
  return p;
}

TEST(ContextCodebase, TreeFoldersAndFileClicks) {
  PanelFixture p;
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-src"); }));
  EXPECT_TRUE(p.shows("codebase-README.md"));
  EXPECT_FALSE(p.shows("codebase-src/index.ts"));  // folders start closed
  p.f->w->simulate_click("codebase-src");
  p.f->redraw();
  EXPECT_TRUE(p.shows("codebase-src/index.ts"));
  p.f->w->simulate_click("codebase-src", gui::MouseButton::Left, 2);  // the double click's second press changes nothing
  p.f->redraw();
  EXPECT_TRUE(p.shows("codebase-src/index.ts"));
  // Rows are indented 8 px, and 12 more a level, from the row's edge to what they paint.
  EXPECT_FLOAT_EQ(p.painted_inset("codebase-src"), 8.0f);
  EXPECT_FLOAT_EQ(p.painted_inset("codebase-src/middleware"), 20.0f);
  p.f->w->simulate_click("codebase-src/index.ts");
  p.f->w->simulate_click("codebase-src/index.ts", gui::MouseButton::Left, 2);
  ASSERT_EQ(p.events.size(), 2u);
  auto single = std::get<pe::OpenFile>(p.events[0]);
  EXPECT_EQ(single.path, "/home/demo/src/api/src/index.ts");
  EXPECT_FALSE(single.keep);
  EXPECT_TRUE(std::get<pe::OpenFile>(p.events[1]).keep);
  // Redraws within 10 seconds ask nothing more; the first draw after them asks again.
  p.f->t.advance_clock(std::chrono::seconds(5));
  p.settle();
  EXPECT_EQ(p.requests("/api/spaces/s-api/codebase/files").size(), 1u);
  p.f->t.advance_clock(std::chrono::seconds(5));
  ASSERT_TRUE(p.settle([&] { return p.requests("/api/spaces/s-api/codebase/files").size() == 2; }));
  EXPECT_TRUE(p.shows("codebase-src/index.ts"));  // the open folder stays open
}

TEST(ContextCodebase, NamesSortWithCaseIgnoredFirstFoldersBeforeFiles) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/{id}/codebase/files","body":{"folder":"/srv/app",)"
                            R"("files":["README.md","index.ts","Main.java","foo","Foo","Src/b.ts","lib/a.ts"],"capped":false}})");
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-index.ts"); }));
  auto rows = p.me().codebase_rows("s-api");
  ASSERT_TRUE(rows);
  std::vector<std::string> names;
  for (const auto& r : rows->second) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"lib", "Src", "Foo", "foo", "index.ts", "Main.java", "README.md"}));
  // As drawn: one row under the other in that order.
  EXPECT_LT(p.f->bounds("codebase-index.ts").origin.y, p.f->bounds("codebase-Main.java").origin.y);
  EXPECT_LT(p.f->bounds("codebase-Main.java").origin.y, p.f->bounds("codebase-README.md").origin.y);
}

TEST(ContextCodebase, FilterShowsTheMatchesAndEnterOpensTheFirstFile) {
  PanelFixture p;
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-src"); }));
  p.update([](auto& me, auto&) { me.codebase_filter = "   "; });
  EXPECT_FALSE(p.shows("codebase-message"));  // blanks are no filter
  p.update([](auto& me, auto&) { me.codebase_filter = "rate"; });
  EXPECT_TRUE(p.shows("codebase-src/middleware/rate_limit.ts"));
  EXPECT_TRUE(p.shows("codebase-test/rate_limit.test.ts"));
  EXPECT_FALSE(p.shows("codebase-README.md"));
  p.f->w->simulate_click("codebase-src");  // folder clicks do nothing while filtering
  p.f->redraw();
  EXPECT_TRUE(p.shows("codebase-src/middleware/rate_limit.ts"));
  p.update([](auto& me, auto& c) { me.open_first_file(c); });
  ASSERT_EQ(p.events.size(), 1u);
  EXPECT_EQ(std::get<pe::OpenFile>(p.events[0]).path, "/home/demo/src/api/src/middleware/rate_limit.ts");
  p.update([](auto& me, auto&) { me.codebase_filter = "zzzz"; });
  EXPECT_EQ(p.text_of("codebase-message"), "Nofilematches.");
}

// A capped listing says so under the tree; a filter that matches more than it shows says that too.
TEST(ContextCodebase, TheNoteOfACappedListingAndOfTheBestMatches) {
  PanelFixture p;
  std::string files;
  for (int n = 0; n < 250; ++n) files += (n ? "," : "") + std::string("\"f") + std::to_string(n) + ".txt\"";
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/s-api/codebase/files","body":{"folder":"/r","capped":true,"files":[)" +
                            files + "]}}");
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-note"); }));
  auto to_the_end = [&] {
    p.f->w->simulate_scroll("context-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-100000)));
    p.f->redraw();
  };
  to_the_end();
  EXPECT_EQ(p.text_of("codebase-note"), "Onlythefirst250filesarelisted.");
  p.update([](auto& me, auto&) { me.codebase_filter = "f"; });
  EXPECT_EQ(p.me().codebase_rows("s-api")->second.size(), 200u);
  to_the_end();
  EXPECT_EQ(p.text_of("codebase-note"), "Showingthebest200matches.Onlythefirst250filesarelisted.");
}

TEST(ContextCodebase, AFailedListingSaysSo) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/{id}/codebase/files","status":500,"body":{"error":"no"}})");
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-message"); }));
  EXPECT_EQ(p.text_of("codebase-message"), "Couldnotlistthefilesofthisspace.");
}

// A refresh that fails says so rather than go on showing files the hub no longer lists; the next
// listing brings the tree back with the folders the user had open.
TEST(ContextCodebase, AFailedRefreshSaysSoUntilTheNextListing) {
  PanelFixture p;
  p.focus(shell());
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-src"); }));
  p.f->w->simulate_click("codebase-src");
  p.f->redraw();
  ASSERT_TRUE(p.shows("codebase-src/index.ts"));
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/{id}/codebase/files","status":500,"body":{"error":"no"},"times":1})");
  p.f->t.advance_clock(std::chrono::seconds(10));
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-message"); }));
  EXPECT_EQ(p.text_of("codebase-message"), "Couldnotlistthefilesofthisspace.");
  EXPECT_FALSE(p.shows("codebase-src"));
  EXPECT_EQ(p.requests("/api/spaces/s-api/codebase/files").size(), 2u);
  p.f->t.advance_clock(std::chrono::seconds(10));
  ASSERT_TRUE(p.settle([&] { return p.shows("codebase-src/index.ts"); }));
  EXPECT_FALSE(p.shows("codebase-message"));
  EXPECT_EQ(p.requests("/api/spaces/s-api/codebase/files").size(), 3u);
}

TEST(ContextTabs, AltDigitsPickOfferedTabsOnly) {
  PanelFixture p;
  auto pane = ctx_test::rate_pane();
  p.focus(pane);
  auto press = [&](const char* keys) {
    auto k = gui::Keystroke::parse(keys);
    bool used = false;
    p.update([&](auto& me, auto& c) { used = me.on_key_down(gui::KeyDownEvent{*k, false}, c); });
    return used;
  };
  EXPECT_TRUE(press("alt-2"));
  EXPECT_EQ(p.me().selected_tab, context_panel::PanelTab::Codebase);
  EXPECT_TRUE(press("alt-2"));  // already there: stopped, nothing emitted
  EXPECT_FALSE(press("alt-3"));
  for (const char* other : {"ctrl-alt-1", "shift-alt-1", "alt-0"}) EXPECT_FALSE(press(other)) << other;
  ASSERT_EQ(p.events.size(), 1u);
  EXPECT_TRUE(std::get<pe::TabChanged>(p.events[0]).codebase);
  // Each tab names its key in its tooltip.
  for (auto [tab, label, key] : {std::tuple{"panel-tab-library", "Library", "Alt+1"}, std::tuple{"panel-tab-codebase", "Codebase", "Alt+2"}}) {
    p.f->w->simulate_hover(tab);
    p.f->t.advance_clock(std::chrono::seconds(1));
    p.f->redraw();
    ASSERT_TRUE(p.shows("kit-tooltip")) << tab;
    const std::string tip = p.text_of("kit-tooltip");
    EXPECT_TRUE(tip.starts_with(label)) << tip;
    EXPECT_NE(tip.find(key), std::string::npos) << tip;
    p.f->w->simulate_mouse_move({gui::px(5), gui::px(700)});
    p.f->t.advance_clock(std::chrono::seconds(1));
    p.f->redraw();
  }
  p.f->w->simulate_click("panel-tab-library");
  EXPECT_EQ(p.me().selected_tab, context_panel::PanelTab::Library);
  EXPECT_EQ(p.events.size(), 2u);
  // A pane that offers only Codebase shows it, and the choice of Library is kept.
  auto s = pane;
  s.conversation_id.reset();
  p.focus(s);
  EXPECT_EQ(p.me().shown_tab(), context_panel::PanelTab::Codebase);
  EXPECT_EQ(p.me().selected_tab, context_panel::PanelTab::Library);
  p.focus(std::nullopt);
  EXPECT_NE(p.text().find("Openaspacetoseethecontextofthefocusedpane."), std::string::npos);
}


// A listing that arrives once the panel shows another space's files is dropped: when that
// space's own listing fails, the panel says so rather than show the other's files.
TEST(ContextCodebase, ALateListingOfAnotherSpaceIsDropped) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/s-api/codebase/files","delayMs":300,"times":1,)"
                            R"("body":{"folder":"/late","files":["late.txt"]}})");
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/spaces/s-web/codebase/files","status":500,"body":{"error":"no"}})");
  p.focus_only(shell());
  p.meanwhile(100, [](auto& me, auto& c) {
    auto web = shell();
    web.space_id = "s-web";
    web.space_name = "web";
    web.space_path = "/home/demo/src/web";
    me.set_focus(web, c);
  });
  p.settle();
  EXPECT_EQ(p.requests("/api/spaces/s-api/codebase/files").size(), 1u);
  ASSERT_TRUE(p.me().codebase);
  EXPECT_EQ(p.me().codebase->space_id, "s-web");
  EXPECT_EQ(p.me().codebase->listing_state, context_panel::Load::Failed);
  EXPECT_FALSE(p.shows("codebase-late.txt"));
  EXPECT_NE(p.text().find("Couldnotlistthefilesofthisspace."), std::string::npos);
}

}  // namespace
