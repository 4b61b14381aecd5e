// The Library tab against the demo hub: its loads, scopes, groups, rows, search and images.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "panel_fixture.h"
#include "state/changes.h"
#include "state/context_panel/details_prefs.h"
#include "views/library/item_row.h"
#include "views/library/search.h"
#include "views/ui/common.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace {

using ctx_test::PanelFixture;
using ctx_test::rate_pane;
namespace pe = views::workbench::panel_event;

bool loaded(PanelFixture& p) { return p.me().library_loaded; }

TEST(ContextLibrary, LoadsTheAgentsLibraryAndReloadsForAnotherScope) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  auto lib = p.requests("/api/conversations");
  std::erase_if(lib, [](const auto& r) { return r.target.find("/items/image") != std::string::npos; });
  ASSERT_EQ(lib.size(), 1u);
  EXPECT_EQ(lib[0].target, "/api/conversations/c-rate/library?scope=agent");  // the agent scope asks for no list
  EXPECT_EQ(p.text_of("panel-tab-library"), "Library9");
  for (const char* id : {"library-group-pull-request", "library-group-document", "library-group-issue", "library-group-link",
                         "library-group-image", "library-group-file", "library-group-commit", "library-group-branch"})
    EXPECT_TRUE(p.shows(id)) << id;
  EXPECT_NE(p.text().find("Pullrequests1"), std::string::npos);
  ASSERT_TRUE(p.settle([&] { return p.shows("library-item-commit-9f3c2a1b7d5e4f6a8b9c0d1e2f3a4b5c6d7e8f90"); }));
  // The library runs past the panel: the last groups are read after scrolling to them.
  p.f->w->simulate_scroll("context-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-1000)));
  p.f->redraw();
  EXPECT_NE(p.text_of("library-item-commit-9f3c2a1b7d5e4f6a8b9c0d1e2f3a4b5c6d7e8f90").find("9f3c2a1"), std::string::npos);
  p.f->w->simulate_scroll("context-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(1000)));
  p.f->redraw();

  p.f->w->simulate_click("library-scope");
  p.f->redraw();
  p.f->w->simulate_click("menu-row-This space");
  p.f->redraw();
  auto listed = [&] {
    auto r = p.requests("/api/conversations");
    std::erase_if(r, [](const auto& x) { return x.target.find("/items/image") != std::string::npos; });
    return r;
  };
  ASSERT_TRUE(p.settle([&] { return listed().size() >= 3; }));
  auto again = listed();
  EXPECT_EQ(again[1].target, "/api/conversations/c-rate/library?scope=space");
  EXPECT_EQ(again[2].target, "/api/conversations");
  ASSERT_EQ(p.events.size(), 1u);
  EXPECT_EQ(std::get<pe::ScopeChanged>(p.events[0]).scope, views::workbench::LibraryScope::Space);
  ASSERT_TRUE(p.settle([&] { return p.me().conversation_titles.contains("c-rate"); }));
  EXPECT_EQ(p.me().conversation_titles.at("c-rate"), "Add rate limits");
  // The chosen scope again: nothing is asked, nothing emitted.
  p.update([](auto& me, auto& c) { me.choose_scope(library::LibraryScope::Space, c); });
  p.settle();
  EXPECT_EQ(listed().size(), 3u);
  EXPECT_EQ(p.events.size(), 1u);
  // A reload whose conversation list fails still shows the library and keeps the names it had.
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations","status":500,"body":{"error":"down"},"times":1})");
  const auto loads = p.me().library_loads;
  changes::bump(changes::ChangeTopic::Library);
  p.f->t.advance_clock(std::chrono::milliseconds(300));
  ASSERT_TRUE(p.settle([&] { return p.me().library_loads > loads; }));
  EXPECT_EQ(listed()[4].target, "/api/conversations");
  EXPECT_TRUE(p.shows("library-group-document"));
  ASSERT_TRUE(p.me().conversation_titles.contains("c-rate"));
  EXPECT_EQ(p.me().conversation_titles.at("c-rate"), "Add rate limits");
}

// Beyond this agent an item names its agent and, where the hub's places give one, where it ran.
// Until the first answer the tab holds its top row over three loading bars of 150, 100 and 130 px.
// A longer scope keeps its words and the search keeps its one line: the search gives up its label
// where the row has no room.
TEST(ContextLibrary, ANarrowTopRowKeepsTheScopeWholeAndTheSearchOnOneLine) {
  views_test::ZoomScope zoom(150);
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.update([](auto& me, auto& c) {
    me.loaded_scope = library::LibraryScope::Workspace;
    c.notify();
  });
  EXPECT_EQ(views_test::without_spaces(p.text_of("library-scope")), "Thisworkspace");
  EXPECT_LE(p.f->bounds("library-search").size.height.value, 24 * 1.5f + 0.5f);
}

// The bars stand out from the panel surface the context panel sits on, in the light theme as in the
// dark one: bars as pale as the panel read as an empty library.
TEST(ContextLibrary, LoadingBarsUntilTheFirstAnswer) {
  for (const bool light : {false, true}) {
    SCOPED_TRACE(light ? "light" : "dark");
    PanelFixture p;
    theme::set_palette(theme::build_palette(light ? theme::light_defaults() : theme::dark_defaults(),
                                            light ? theme::PaletteKind::Light : theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(p.f->t.app());
    ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/{id}/library","delayMs":300,"status":500,"body":{"error":"slow"},"times":1})");
    // Drawn at once: the answer on its way fails, and a failed first answer replaces the bars.
    p.focus_only(rate_pane());
    EXPECT_TRUE(p.shows("library-scope"));
    const float widths[] = {150, 100, 130};
    for (int i = 0; i < 3; ++i) {
      const std::string id = "library-bar-" + std::to_string(i);
      ASSERT_TRUE(p.shows(id)) << id;
      const auto b = p.f->bounds(id);
      EXPECT_FLOAT_EQ(b.size.width.value, widths[i]) << id;
      std::optional<gui::Rgba> fill;
      for (const auto& q : p.f->w->scene().quads())
        if (!q.background.is_transparent() && std::abs(q.bounds.origin.x - b.origin.x.value) < 0.5f &&
            std::abs(q.bounds.origin.y - b.origin.y.value) < 0.5f && std::abs(q.bounds.size.width - b.size.width.value) < 0.5f)
          fill = q.background.solid;
      ASSERT_TRUE(fill) << id;
      EXPECT_GE(gui::contrast_ratio(gui::Hsla::from_rgba(*fill), ui::pal().panel), 1.075f) << id << ": as pale as the panel";
    }
  }
}

TEST(ContextLibrary, AFailedFirstAnswerSaysSoUntilAnAnswerComes) {
  struct Case {
    const char* route;
    const char* says;
  };
  const Case cases[] = {
      {R"({"method":"GET","path":"/api/conversations/{id}/library","status":500,"body":{"error":"down"},"times":1})",
       "Could not load the library: the server did not answer."},
      {R"({"method":"GET","path":"/api/conversations/{id}/library","body":{"items":[{"title":5}]},"times":1})",
       "Could not load the library: the server's answer could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    PanelFixture p;
    ctx_test::hub().add_route(c.route);
    p.focus(rate_pane());
    ASSERT_TRUE(p.settle([&] { return p.shows("library-failed"); }));
    EXPECT_EQ(p.text_of("library-failed"), views_test::without_spaces(c.says));
    EXPECT_FALSE(p.shows("library-bar-0"));
    changes::bump(changes::ChangeTopic::Library);
    p.f->t.advance_clock(std::chrono::milliseconds(300));
    ASSERT_TRUE(p.settle([&] { return loaded(p); }));
    EXPECT_FALSE(p.shows("library-failed"));
    EXPECT_TRUE(p.shows("library-group-pull-request"));
  }
}

// Another scope whose answer fails shows no items of the scope left: they would pass for its own.
TEST(ContextLibrary, AScopeWhoseAnswerFailsKeepsNoItemsOfTheOldScope) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p) && p.shows("library-group-pull-request"); }));
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-rate/library","query":{"scope":"space"},)"
                            R"("status":500,"body":{"error":"down"},"times":1})");
  p.f->w->simulate_click("library-scope");
  p.f->redraw();
  p.f->w->simulate_click("menu-row-This space");
  p.f->redraw();
  ASSERT_TRUE(p.settle([&] { return p.shows("library-failed"); }));
  EXPECT_EQ(p.text_of("library-failed"), views_test::without_spaces("Could not load the library: the server did not answer."));
  EXPECT_FALSE(p.shows("library-group-pull-request"));
  EXPECT_TRUE(p.me().library_items.empty());
}

TEST(ContextLibrary, AnItemBeyondThisAgentNamesItsAgentAndPlace) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.update([](auto& me, auto& c) {
    me.conversation_titles = {{"c-rate", "Add rate limits"}, {"c-other", "Fix login"}};
    me.library_places = {{"c-rate", "api"}, {"c-gone", "web"}};
    c.notify();
  });
  const auto label = [&](const char* id) { return p.me().conversation_label(std::string(id)); };
  EXPECT_EQ(label("c-rate"), "Add rate limits in api");
  EXPECT_EQ(label("c-other"), "Fix login");
  EXPECT_EQ(label("c-gone"), "an agent in web");
  EXPECT_EQ(label("c-none"), "an agent");
}

// At 150 % the scope menu's rows are half as high again as at 100 %, as the panel around them.
TEST(ContextLibrary, TheScopeMenuGrowsWithTheZoom) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  auto row_height = [&](int zoom) {
    state::zoom::set(zoom);
    theme::set_zoom_percent(zoom);
    p.update([](auto&, auto& c) { c.notify(); });
    p.f->w->simulate_click("library-scope");
    p.f->redraw();
    float h = p.f->bounds("menu-row-This agent").size.height.value;
    p.f->w->simulate_keystrokes("escape");
    p.f->redraw();
    return h;
  };
  const float normal = row_height(100);
  const float large = row_height(150);
  state::zoom::set(100);
  theme::set_zoom_percent(100);
  EXPECT_GT(normal, 0.f);
  EXPECT_NEAR(large, normal * 1.5f, 1.f);
}

TEST(ContextLibrary, TheSavedScope) {
  using library::LibraryScope;
  EXPECT_EQ(context_panel::saved_scope(std::string("space"), false), LibraryScope::Space);
  EXPECT_EQ(context_panel::saved_scope(std::string("galaxy"), true), LibraryScope::Workspace);
  EXPECT_EQ(context_panel::saved_scope(std::nullopt, false), LibraryScope::Agent);
  PanelFixture p({.scope = LibraryScope::Space});
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  EXPECT_FALSE(p.requests("/api/conversations/c-rate/library?scope=space").empty());
}

TEST(ContextLibrary, NoLoadsWithoutAnAgentOrInDetailsMode) {
  PanelFixture details({.details_mode = true});
  details.focus(rate_pane());
  details.settle();
  EXPECT_TRUE(details.requests("/api/conversations").empty());

  PanelFixture p;
  auto shell = rate_pane();
  shell.conversation_id.reset();
  p.focus(shell);
  p.settle();
  EXPECT_TRUE(p.requests("/api/conversations").empty());
  EXPECT_FALSE(p.shows("panel-tab-library"));  // only Codebase is offered
  EXPECT_TRUE(p.shows("panel-tab-codebase"));
}

TEST(ContextLibrary, AFailedReloadKeepsTheItemsAndAnotherAgentStartsAfresh) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/{id}/library","status":500,"body":{"error":"down"},"times":1})");
  changes::bump(changes::ChangeTopic::Library);
  p.f->t.advance_clock(std::chrono::milliseconds(300));
  ASSERT_TRUE(p.settle([&] { return p.requests("/api/conversations/c-rate/library").size() == 2; }));
  p.settle();
  EXPECT_TRUE(p.me().library_loaded);
  EXPECT_EQ(p.me().library_items.size(), 9u);

  auto other_pane = rate_pane();
  other_pane.heading = "Another pane of the same agent";
  p.focus(other_pane);
  EXPECT_EQ(p.me().library_items.size(), 9u);  // the same agent: nothing reloads
  auto other_agent = rate_pane();
  other_agent.conversation_id = "c-login";
  p.f->t.app().update([&](gui::App& cx) {
    p.panel->update(cx, [&](auto& me, auto& c) {
      me.set_focus(other_agent, c);
      EXPECT_TRUE(me.library_items.empty());
      EXPECT_FALSE(me.library_loaded);
      EXPECT_TRUE(me.images.empty());
    });
  });
  ASSERT_TRUE(p.settle([&] { return !p.requests("/api/conversations/c-login/library").empty(); }));
}

TEST(ContextLibrary, ImagesLoadOnceAndOpenInTheViewer) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p) && p.me().images.size() == 2; }));
  ASSERT_TRUE(p.settle([&] {
    for (const auto& [k, e] : p.me().images)
      if (e.state != context_panel::Load::Loaded) return false;
    return true;
  }));
  p.settle();
  EXPECT_EQ(p.requests("/api/conversations/c-rate/items/image").size(), 2u);
  const std::string key = library::image_key("c-rate", "bench-chart.png", 1764999940000.0 - 900e3);
  ASSERT_TRUE(p.me().images.contains(key));
  std::string id = "thumb-" + key;
  std::replace(id.begin(), id.end(), '\0', ':');
  p.f->w->simulate_click(id);
  p.f->redraw();
  EXPECT_EQ(p.f->dialogs(), 1u);
  EXPECT_TRUE(p.shows("image-viewer-open"));
  p.f->w->simulate_click("image-viewer-open");
  p.f->redraw();
  EXPECT_EQ(p.f->dialogs(), 0u);
  ASSERT_EQ(p.events.size(), 1u);
  auto beside = std::get<pe::OpenFileBeside>(p.events[0]);
  EXPECT_EQ(beside.path, "/home/demo/src/api/bench-chart.png");
  EXPECT_EQ(beside.conversation, "c-rate");
}

// The rate agent's pane focused, its two thumbnails failed to load and a click's answer
// (bench-chart.png) coming late: the bounds of that thumbnail, or none when the panel never got there.
std::optional<gui::Bounds<gui::Pixels>> thumbnail_answering_late(PanelFixture& p) {
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-rate/items/image","delayMs":300,"contentType":"image/png",)"
                            R"("base64":"iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII="})");
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-rate/items/image","status":500,"times":2,"body":{"error":"down"}})");
  p.focus(rate_pane());
  const bool failed = p.settle([&] {
    if (!loaded(p) || p.me().images.size() != 2) return false;
    for (const auto& [k, e] : p.me().images)
      if (e.state != context_panel::Load::Failed) return false;
    return true;
  });
  if (!failed) return std::nullopt;
  std::string id = "thumb-" + library::image_key("c-rate", "bench-chart.png", 1764999940000.0 - 900e3);
  std::replace(id.begin(), id.end(), '\0', ':');
  return p.f->bounds(id);
}

// The pointer moved onto that thumbnail's corner, ready to press: where it is.
std::optional<gui::Point<gui::Pixels>> pointer_on_late_thumbnail(PanelFixture& p) {
  const auto thumb = thumbnail_answering_late(p);
  if (!thumb) return std::nullopt;
  const gui::Point<gui::Pixels> at{thumb->origin.x + gui::px(4), thumb->origin.y + gui::px(4)};
  p.f->w->simulate_mouse_move(at);
  p.f->w->draw();
  return at;
}

// A thumbnail whose image did not load asks for it again on a click: clicked twice before the
// answer comes, it opens one viewer, not two stacked.
TEST(ContextLibrary, ClicksOnAThumbnailStillLoadingOpenOneViewer) {
  PanelFixture p;
  const auto pointer = pointer_on_late_thumbnail(p);
  ASSERT_TRUE(pointer);
  const auto at = *pointer;
  // A double click, both presses before any answer arrives.
  for (int count : {1, 2}) {
    p.f->w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, count, false});
    p.f->w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, count});
  }
  EXPECT_TRUE(p.settle([&] { return p.requests("/api/conversations/c-rate/items/image").size() == 4; }));
  p.settle();
  EXPECT_EQ(p.f->dialogs(), 1u);
}

// A thumbnail whose image fails again on the click opens the viewer all the same, saying so.
TEST(ContextLibrary, AThumbnailThatFailsAgainOpensAViewerSayingSo) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-rate/items/image","status":500,"body":{"error":"down"}})");
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] {
    if (!loaded(p) || p.me().images.size() != 2) return false;
    for (const auto& [k, e] : p.me().images)
      if (e.state != context_panel::Load::Failed) return false;
    return true;
  }));
  std::string id = "thumb-" + library::image_key("c-rate", "bench-chart.png", 1764999940000.0 - 900e3);
  std::replace(id.begin(), id.end(), '\0', ':');
  p.f->w->simulate_click(id);
  EXPECT_TRUE(p.settle([&] { return p.requests("/api/conversations/c-rate/items/image").size() == 3; }));
  EXPECT_TRUE(p.settle([&] { return p.f->dialogs() == 1u; }));
  EXPECT_TRUE(p.shows("image-viewer-failed"));
  EXPECT_FALSE(p.shows("image-viewer-image"));
  EXPECT_TRUE(p.shows("image-viewer-open"));  // the file can still be opened beside
}

// An image that answers after the user left the agent's pane opens no viewer over what they went to.
TEST(ContextLibrary, AViewerStillLoadingWhenThePaneGoesOpensNothing) {
  for (bool to_another_agent : {false, true}) {
    SCOPED_TRACE(to_another_agent ? "another agent" : "another page");
    PanelFixture p;
    const auto pointer = pointer_on_late_thumbnail(p);
    ASSERT_TRUE(pointer);
    const auto at = *pointer;
    // Pressed and let go without waiting for the answer, as the user does.
    p.f->w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    p.f->w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
    std::optional<context_panel::PaneContext> next;
    if (to_another_agent) {
      next = rate_pane();
      next->conversation_id = "c-other";
    }
    p.focus(next);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    p.settle();
    p.settle();
    EXPECT_EQ(p.f->dialogs(), 0u);
  }
}

// The library runs longer than the panel, so its body overflows and scrolls: the thumbnails stay
// square at every zoom all the same.
TEST(ContextLibrary, ImageThumbnailsStaySquareInAnOverflowingLibrary) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p) && p.me().images.size() == 2; }));
  std::string id = "thumb-" + library::image_key("c-rate", "bench-chart.png", 1764999940000.0 - 900e3);
  std::replace(id.begin(), id.end(), '\0', ':');
  for (std::uint32_t zoom : {100u, 150u}) {
    state::zoom::set(zoom);
    theme::set_zoom_percent(zoom);
    p.update([](auto&, auto& c) { c.notify(); });
    p.settle();
    const auto thumb = p.f->bounds(id);
    EXPECT_GT(thumb.size.width.value, 40.f) << zoom;
    EXPECT_NEAR(thumb.size.height.value, thumb.size.width.value, 1.f) << zoom;
  }
  state::zoom::set(100);
  theme::set_zoom_percent(100);
}

TEST(ContextLibrary, RowClicksOpenTheirTargets) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.f->w->simulate_click("library-item-document-d-limits");
  p.f->w->simulate_click("library-item-pull-request-pr-42");
  p.f->w->simulate_click("library-item-link-https://datatracker.ietf.org/doc/html/rfc6585");
  // The branches come last, below the fold of the panel.
  p.f->w->simulate_scroll("context-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-1000)));
  p.f->redraw();
  p.f->w->simulate_click("library-item-branch-rate-limits");
  p.f->redraw();
  ASSERT_EQ(p.events.size(), 3u);
  EXPECT_EQ(std::get<pe::OpenDocument>(p.events[0]).id, "d-limits");
  EXPECT_EQ(std::get<pe::OpenPullRequest>(p.events[1]).number, 42u);
  EXPECT_EQ(std::get<pe::OpenSpace>(p.events[2]).id, "s-api");
  ASSERT_EQ(p.f->t.platform().opened_urls.size(), 1u);  // the link has no target: the browser
  // The forge button opens the request's page and does not also pick its row.
  p.f->w->simulate_scroll("context-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(1000)));
  p.f->redraw();
  p.f->w->simulate_hover("library-item-pull-request-pr-42");
  p.f->redraw();
  p.f->w->simulate_click("library-item-pull-request-pr-42-forge");
  EXPECT_EQ(p.events.size(), 3u);
  ASSERT_EQ(p.f->t.platform().opened_urls.size(), 2u);
  EXPECT_EQ(p.f->t.platform().opened_urls[1], "https://github.com/demo/api/pull/42");
}

// A file of the library opens with the agent that wrote it, not the one the panel follows.
TEST(ContextLibrary, ALibraryFileOpensWithTheAgentThatWroteIt) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-other/library","body":{"scope":"space","items":[)"
                            R"({"kind":"file","key":"f1","title":"b.ts","path":"/home/demo/src/api/src/b.ts","conversationId":"c-rate"},)"
                            R"({"kind":"file","key":"f2","title":"c.ts","path":"/home/demo/src/api/src/c.ts"}]}})");
  auto pane = rate_pane();
  pane.conversation_id = "c-other";
  p.focus(pane);
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.f->w->simulate_click("written-file-lib:src/b.ts");
  p.f->w->simulate_click("written-file-lib:src/c.ts");
  ASSERT_EQ(p.events.size(), 2u);
  EXPECT_EQ(std::get<pe::OpenConversationFile>(p.events[0]).conversation, "c-rate");
  EXPECT_EQ(std::get<pe::OpenConversationFile>(p.events[1]).conversation, "c-other");  // no writer named: the followed agent
}

// A file the hub names without a path is still listed, under its title, beside the tree of the
// others, and a click on it opens its link.
TEST(ContextLibrary, AFileWithoutAPathIsListedToo) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-other/library","body":{"scope":"agent","items":[)"
                            R"({"kind":"file","key":"f1","title":"notes.txt","url":"https://example.com/notes.txt"},)"
                            R"({"kind":"file","key":"f2","title":"c.ts","path":"/home/demo/src/api/src/c.ts"}]}})");
  auto pane = rate_pane();
  pane.conversation_id = "c-other";
  p.focus(pane);
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  EXPECT_TRUE(p.shows("written-file-lib:src/c.ts"));
  ASSERT_TRUE(p.shows("library-item-file-f1"));
  EXPECT_NE(p.text_of("library-item-file-f1").find("notes.txt"), std::string::npos);
  p.f->w->simulate_click("library-item-file-f1");
  p.settle();
  EXPECT_TRUE(p.events.empty());
  ASSERT_EQ(p.f->t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(p.f->t.platform().opened_urls[0], "https://example.com/notes.txt");
}

// Kinds the panel has no group for are not listed, so the tab does not count them either.
TEST(ContextLibrary, TheTabCountsOnlyTheItemsItLists) {
  const std::string file = R"({"kind":"file","key":"f1","title":"b.ts","path":"/home/demo/src/api/src/b.ts"})";
  const std::string odd = R"({"kind":"note","key":"n1","title":"A note"},{"kind":"note","key":"n2","title":"Another"})";
  struct Case {
    std::string items, tab;
    bool empty;
  };
  for (const Case& c : {Case{file + "," + odd, "Library1", false}, Case{odd, "Library", true}}) {
    SCOPED_TRACE(c.items);
    PanelFixture p;
    ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-other/library","body":{"scope":"agent","items":[)" +
                              c.items + "]}}");
    auto pane = rate_pane();
    pane.conversation_id = "c-other";
    p.focus(pane);
    ASSERT_TRUE(p.settle([&] { return loaded(p); }));
    EXPECT_EQ(p.text_of("panel-tab-library"), c.tab);
    EXPECT_EQ(p.shows("library-empty"), c.empty);
    EXPECT_EQ(p.shows("library-group-file"), !c.empty);
  }
}

// The search finds what the tab lists: an item of a kind without a group is not found, even by
// its own kind or title.
TEST(ContextLibrary, TheSearchFindsOnlyTheKindsTheTabLists) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-other/library","body":{"scope":"agent","items":[)"
                            R"({"kind":"note","key":"n1","title":"A note"},{"kind":"file","key":"f1","title":"b.ts","path":"/home/demo/src/api/src/b.ts"}]}})");
  auto pane = rate_pane();
  pane.conversation_id = "c-other";
  p.focus(pane);
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.f->w->simulate_click("library-search");
  p.settle();
  ASSERT_EQ(p.f->dialogs(), 1u);
  EXPECT_NE(p.text_of("library-search-0").find("b.ts"), std::string::npos);
  EXPECT_FALSE(p.shows("library-search-1"));
  p.f->w->simulate_input("note");
  p.settle();
  EXPECT_FALSE(p.shows("library-search-0"));
  EXPECT_NE(p.text_of("library-search-results").find("Noitemmatches."), std::string::npos);
}

TEST(ContextLibrary, AFoldedGroupStaysFoldedInDetailsJson) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  EXPECT_TRUE(p.shows("library-images"));
  p.f->w->simulate_click("library-group-image");
  p.f->redraw();
  EXPECT_FALSE(p.shows("library-images"));
  EXPECT_TRUE(p.shows("library-group-image"));  // the header stays
  EXPECT_EQ(details_prefs::load(details_prefs::path()).library_closed, std::vector<std::string>{"image"});
}

// Another process of the program with the same app id folds a group of its own meanwhile: each
// fold here keeps the other's.
TEST(ContextLibrary, FoldsOfAnotherProcessStayInDetailsJson) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  details_prefs::DetailsPrefs theirs;
  theirs.library_closed = {"commit"};
  std::filesystem::create_directories(details_prefs::path().parent_path());
  write_text(details_prefs::path(), json::to_pretty(theirs));
  // Read as a stranger to the file would, not as a load of this process (which takes it as seen).
  auto closed = [&] {
    auto read = json::from_text<details_prefs::DetailsPrefs>(read_text(details_prefs::path()));
    return read ? read->library_closed : std::vector<std::string>{"unreadable"};
  };
  p.f->w->simulate_click("library-group-image");
  EXPECT_TRUE(p.settle([&] { return closed().size() == 2; }));
  auto both = closed();
  std::sort(both.begin(), both.end());
  EXPECT_EQ(both, (std::vector<std::string>{"commit", "image"}));
  p.f->w->simulate_click("library-group-image");
  EXPECT_TRUE(p.settle([&] { return closed().size() == 1; }));
  EXPECT_EQ(closed(), std::vector<std::string>{"commit"});
}

TEST(ContextLibrary, TheLinkOfAnItemOpensOnlyForWebAddresses) {
  PanelFixture p;
  auto item = [](std::string url) {
    api::LibraryItem i;
    i.kind = "link";
    i.key = i.title = url;
    i.url = url;
    return i;
  };
  p.update([&](auto& me, auto& c) {
    me.open_library_item(item("file:///etc/passwd"), p.f->window(), c);
    me.open_library_item(item("https://example.com/a"), p.f->window(), c);
  });
  ASSERT_EQ(p.f->t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(p.f->t.platform().opened_urls[0], "https://example.com/a");
}

TEST(ContextLibrary, SearchFiltersWalksAndPicks) {
  PanelFixture p;
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p); }));
  p.f->w->simulate_click("library-search");
  p.settle();
  ASSERT_EQ(p.f->dialogs(), 1u);
  EXPECT_TRUE(p.shows("library-search-8"));
  p.f->w->simulate_input("RATE   limit ");
  p.settle();
  // Both terms, in any case: the request by its title, the file by its path, the commit by its
  // detail and the branch.
  EXPECT_TRUE(p.shows("library-search-3"));
  EXPECT_FALSE(p.shows("library-search-4"));
  p.f->w->simulate_keystrokes("down down down down up up");
  p.f->redraw();
  // The panel follows an agent of another space meanwhile: the pick is still this space's file.
  auto other = rate_pane();
  other.space_id = "s-web";
  other.conversation_id = "c-login";
  p.focus(other);
  p.f->w->simulate_keystrokes("enter");
  p.settle();
  EXPECT_EQ(p.f->dialogs(), 0u);
  ASSERT_EQ(p.events.size(), 1u);
  const auto& open = std::get<pe::OpenConversationFile>(p.events[0]);
  EXPECT_EQ(open.path, "/home/demo/src/api/src/middleware/rate_limit.ts");
  EXPECT_EQ(open.space, "s-api");
}

TEST(LibraryRow, TheForgeButtonTakesTheAgesPlaceUnderThePointer) {
  api::LibraryItem pr;
  pr.kind = "pull-request";
  pr.key = "k";
  pr.title = "A long title that goes on and on and on past the width of the row for sure";
  pr.detail = "open";
  pr.url = "https://github.com/o/r/pull/7";
  pr.status = "open";
  pr.last_at = 0;
  views_test::Fixture f([pr](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().w(gui::px(300)).child(library::item_row("row", pr, std::string("an agent"), 3600000, false, ui::pal().menu)));
  });
  f.w->simulate_mouse_move({gui::px(700), gui::px(500)});  // away from the row
  f.redraw();
  auto row = f.bounds("row");
  auto age = f.bounds("row-age");
  EXPECT_LE(age.origin.x + age.size.width, row.origin.x + row.size.width);  // the long title never pushes it out
  EXPECT_EQ(views_test::text_in(f.w->scene(), age), "1h");
  f.w->simulate_hover("row");
  f.redraw();
  EXPECT_EQ(views_test::text_in(f.w->scene(), age), "");  // the button takes the age's place
  // ... standing in the row's middle, as the age did, 4 px in from the row's right edge.
  auto button = f.bounds("row-forge");
  EXPECT_FLOAT_EQ((button.origin.y + button.size.height / 2).value, (row.origin.y + row.size.height / 2).value);
  EXPECT_FLOAT_EQ((row.origin.x + row.size.width - (button.origin.x + button.size.width)).value, 4.0f);
  f.w->simulate_click("row-forge");
  ASSERT_EQ(f.t.platform().opened_urls.size(), 1u);
  EXPECT_EQ(f.t.platform().opened_urls[0], "https://github.com/o/r/pull/7");
}

}  // namespace

namespace {

TEST(ContextLibrary, ALongSearchResultScrollsWithABar) {
  PanelFixture p;
  std::vector<api::LibraryItem> items;
  for (int n = 0; n < 30; ++n) {
    api::LibraryItem i;
    i.kind = "link";
    i.key = i.title = "https://example.com/" + std::to_string(n);
    items.push_back(i);
  }
  std::optional<gui::Entity<library::LibrarySearch>> opened;
  p.update([&](auto&, auto& c) { opened = library::LibrarySearch::open(items, {}, {}, p.f->window(), c); });
  auto search = *opened;
  p.settle();
  ASSERT_TRUE(p.shows("library-search-results"));
  EXPECT_LE(p.f->bounds("library-search-results").size.height.value, 360.5f);
  EXPECT_TRUE(p.shows("library-search-results.scrollbar"));
  EXPECT_FLOAT_EQ(p.f->bounds("library-search-0").size.height.value, 28.0f);  // rows keep their height in a long list
  // The keys walk the highlight past the visible rows: the list scrolls to keep it in view, and
  // the row that comes under a resting pointer does not take the highlight.
  p.f->w->simulate_hover("library-search-5");  // the pointer takes the sixth row
  for (int n = 0; n < 20; ++n) p.f->w->simulate_keystrokes("down");
  p.settle();
  EXPECT_EQ(search.read(p.f->t.app()).selected, 25u);
  p.settle();
  const auto list = p.f->bounds("library-search-results");
  const auto row = p.f->bounds("library-search-25");
  EXPECT_GE(row.origin.y.value, list.origin.y.value - 0.5f);
  EXPECT_LE((row.origin.y + row.size.height).value, (list.origin.y + list.size.height).value + 0.5f);
  // Typing takes the highlight back to the first row, and the list back to its top to show it.
  p.f->w->simulate_input("/");
  p.settle();
  EXPECT_EQ(search.read(p.f->t.app()).selected, 0u);
  EXPECT_NEAR(p.f->bounds("library-search-0").origin.y.value, p.f->bounds("library-search-results").origin.y.value, 0.5f);
}


// A library answer that arrives once the panel follows another agent, or shows another scope, is
// dropped: when the load of what it now shows fails, nothing of the other one is left on screen.
TEST(ContextLibrary, ALateAnswerForWhatIsNoLongerShownIsDropped) {
  const std::string late = R"({"method":"GET","path":"/api/conversations/c-rate/library","query":{"scope":"agent"},)"
                           R"("delayMs":300,"times":1,"body":{"scope":"agent","items":[{"kind":"link","key":"late","title":"Late"}]}})";
  struct Case {
    const char* name;
    std::string next;  // the load of what the panel moved on to: refused
    std::function<void(context_panel::ContextPanel&, gui::Context<context_panel::ContextPanel>&)> move_on;
  };
  const Case cases[] = {
      {"another agent", R"({"method":"GET","path":"/api/conversations/c-login/library","status":500,"body":{"error":"down"}})",
       [](auto& me, auto& c) {
         auto other = rate_pane();
         other.heading = "Fix the login redirect";
         other.conversation_id = "c-login";
         me.set_focus(other, c);
       }},
      {"another scope",
       R"({"method":"GET","path":"/api/conversations/c-rate/library","query":{"scope":"workspace"},"status":500,"body":{"error":"down"}})",
       [](auto& me, auto& c) { me.choose_scope(library::LibraryScope::Workspace, c); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelFixture p;
    ctx_test::hub().add_route(late);
    ctx_test::hub().add_route(c.next);
    p.focus_only(rate_pane());
    p.meanwhile(100, c.move_on);
    p.settle();
    EXPECT_EQ(p.requests("/api/conversations/c-rate/library?scope=agent").size(), 1u);
    EXPECT_FALSE(loaded(p));
    EXPECT_TRUE(p.me().library_items.empty());
    EXPECT_FALSE(p.shows("library-item-link-late"));
  }
}


// A slow answer for the agent the user left does not hold up the library of the one they went to.
TEST(ContextLibrary, AnotherAgentsLibraryDoesNotWaitForASlowAnswer) {
  PanelFixture p;
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-rate/library","delayMs":3000,)"
                            R"("body":{"scope":"agent","items":[{"kind":"link","key":"slow","title":"Slow"}]}})");
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/conversations/c-login/library",)"
                            R"("body":{"scope":"agent","items":[{"kind":"link","key":"quick","title":"Quick"}]}})");
  p.focus_only(rate_pane());
  p.meanwhile(100, [](auto& me, auto& c) {
    auto other = rate_pane();
    other.heading = "Fix the login redirect";
    other.conversation_id = "c-login";
    me.set_focus(other, c);
  });
  // When the quick library shows, against the slow answer still on its way.
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::duration> shown_after;
  gui::Subscription watch = p.f->t.app().observe_entity(p.panel->id(), [&](gui::App& a) {
    const auto& me = p.panel->read(a);
    if (!shown_after && me.library_loaded && !me.library_items.empty() && me.library_items[0].key == "quick")
      shown_after = std::chrono::steady_clock::now() - start;
  });
  p.settle();
  ASSERT_TRUE(shown_after.has_value());
  EXPECT_LT(*shown_after, std::chrono::milliseconds(2000));
  EXPECT_TRUE(p.shows("library-item-link-quick"));
}

}  // namespace

namespace {

// In a wider scope two agents can hold the same document: each row is its own, so the pointer over
// one highlights that row alone.
TEST(ContextLibrary, TheSameItemOfTwoAgentsGivesTwoRowsOfTheirOwn) {
  PanelFixture p;
  ctx_test::hub().add_route(
      R"({"method":"GET","path":"/api/conversations/c-rate/library","body":{"scope":"workspace","scopes":["agent","workspace"],"items":[)"
      R"({"kind":"document","key":"d-limits","title":"API limits","conversationId":"c-rate","lastAt":1764998140000},)"
      R"({"kind":"document","key":"d-limits","title":"API limits","conversationId":"c-other","lastAt":1764998140000}]}})");
  p.focus(rate_pane());
  ASSERT_TRUE(p.settle([&] { return loaded(p) && p.shows("library-item-document-d-limits"); }));
  // The two rows stand one under the other below the group's header.
  const auto header = p.f->bounds("library-group-document");
  const auto row = p.f->bounds("library-item-document-d-limits");
  auto first = row, second = row;
  first.origin.y = header.origin.y + header.size.height + gui::px(8);
  second.origin.y = first.origin.y + first.size.height;
  for (const auto& r : {first, second}) ASSERT_NE(views_test::text_in(p.f->w->scene(), r).find("APIlimits"), std::string::npos) << p.text();
  const auto& hover = ui::pal().hover;
  p.f->w->simulate_mouse_move({second.origin.x + gui::px(20), second.origin.y + second.size.height / 2});
  p.f->redraw();
  EXPECT_TRUE(views_test::has_fill_in(p.f->w->scene(), second, hover));
  EXPECT_FALSE(views_test::has_fill_in(p.f->w->scene(), first, hover));
}

}  // namespace

namespace {

// What a library row opens, by its kind: an issue by its id (the detail, else the key), a file with
// the agent that wrote it, a request only when its address names a number and it has a space.
TEST(ContextLibrary, EachKindOpensItsOwnTarget) {
  const auto described = [](const std::optional<context_panel::Event>& e) -> std::string {
    if (!e) return "none";
    return std::visit(
        [](const auto& v) -> std::string {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, pe::OpenIssue>) return "issue " + v.id;
          else if constexpr (std::is_same_v<V, pe::OpenDocument>) return "document " + v.id;
          else if constexpr (std::is_same_v<V, pe::OpenSpace>) return "space " + v.id;
          else if constexpr (std::is_same_v<V, pe::OpenPullRequest>) return "pull " + v.space + " " + std::to_string(v.number);
          else if constexpr (std::is_same_v<V, pe::OpenConversationFile>) return "file " + v.space + " " + v.conversation.value_or("-") + " " + v.path;
          else return "other";
        },
        *e);
  };
  struct Case {
    const char* item;
    std::optional<std::string> pane_conversation;
    const char* target;
  };
  const Case cases[] = {
      {R"({"kind":"issue","key":"DEMO-7","title":"t","detail":"i-7"})", "c-rate", "issue i-7"},
      {R"({"kind":"issue","key":"i-8","title":"t"})", "c-rate", "issue i-8"},
      {R"({"kind":"document","key":"d-1","title":"t"})", "c-rate", "document d-1"},
      {R"({"kind":"file","key":"a","title":"t","path":"/p/a.ts","conversationId":"c-other"})", "c-rate", "file s-api c-other /p/a.ts"},
      {R"({"kind":"file","key":"a","title":"t","path":"/p/a.ts"})", "c-rate", "file s-api c-rate /p/a.ts"},
      {R"({"kind":"file","key":"a","title":"t","path":"/p/a.ts"})", std::nullopt, "file s-api - /p/a.ts"},
      {R"({"kind":"file","key":"a","title":"t"})", "c-rate", "none"},
      {R"({"kind":"branch","key":"b","title":"t","spaceId":"s-web"})", "c-rate", "space s-web"},
      {R"({"kind":"commit","key":"c","title":"t","pullRequest":{"number":9,"url":"u","status":"open","spaceId":"s-web"}})", "c-rate", "pull s-web 9"},
      {R"({"kind":"commit","key":"c","title":"t","pullRequest":{"number":9,"url":"u","status":"open"}})", "c-rate", "none"},
      {R"({"kind":"pull-request","key":"p","title":"t","url":"https://gitlab.com/a/b/-/merge_requests/12","spaceId":"s-web"})", "c-rate", "pull s-web 12"},
      {R"({"kind":"pull-request","key":"p","title":"t","url":"https://github.com/a/b/pulls","spaceId":"s-web"})", "c-rate", "none"},
      {R"({"kind":"pull-request","key":"p","title":"t","url":"https://github.com/a/b/pull/3"})", "c-rate", "none"},
      {R"({"kind":"link","key":"l","title":"t","url":"https://example.com"})", "c-rate", "none"},
  };
  for (const Case& c : cases) {
    auto item = api::LibraryItem::from_json(c.item);
    ASSERT_TRUE(item) << c.item;
    EXPECT_EQ(described(context_panel::item_target(item.value(), "s-api", c.pane_conversation)), c.target) << c.item;
  }
}

}  // namespace
