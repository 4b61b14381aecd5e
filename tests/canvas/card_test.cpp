// The card's forms, bodies and footer, and its menu's entries.
#include "../support/scene_text.h"
#include "views_fixture.h"
#include "views/canvas/canvas_paint.h"
#include "views/canvas/card_view.h"

namespace {

using namespace canvas_view_test;
using gui::px;

// `open` becomes `terminal_open`; false gives the row of an agent whose terminal is closed.
api::ConversationSummary conversation(std::string id, api::AgentActivity activity, bool open = true) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.seat = "claude";
  c.activity = activity;
  c.terminal_open = open;
  return c;
}

// Flattens the open menu to strings so that a test can compare entries, order and grouping at
// once: separators become `---` and headings get `# ` in front. With no menu open the list is
// empty, so a menu that failed to open shows up as a mismatch.
std::vector<std::string> menu_rows(Bench& b) {
  std::vector<std::string> out;
  auto menu = b.state().open_menu();
  if (!menu) return out;
  for (const kit::MenuItem& i : menu->read(b.t.app()).items()) {
    if (i.kind == kit::MenuItem::Kind::Separator) out.push_back("---");
    else if (i.kind == kit::MenuItem::Kind::Heading) out.push_back("# " + std::string(i.label.str()));
    else out.push_back(std::string(i.label.str()));
  }
  return out;
}

}  // namespace

// Both limits belong to the near form: a plain card turns far below 0.65, and a live one in expert
// mode below 0.3. Outside expert mode the same card falls under the plain limit, so 0.5 is far.
TEST(CanvasCard, FormsByZoom) {
  CanvasCard plain = agent("a", CardState::Idle);
  CanvasCard live = agent("b", CardState::Idle, "c-b");
  struct Case {
    const CanvasCard* card;
    bool expert;
    float zoom;
    bool far;
  } cases[] = {{&plain, false, 0.65f, false}, {&plain, false, 0.649f, true}, {&live, true, 0.3f, false},
               {&live, true, 0.299f, true},   {&live, false, 0.5f, true}};
  for (const Case& c : cases) EXPECT_EQ(canvas::far_form(*c.card, c.expert, c.zoom), c.far) << c.card->key << " " << c.zoom;
  CanvasCard group = agent("g", CardState::Idle);
  group.children.push_back(agent("p", CardState::Idle));
  group.children.back().kind = CardKind::Pane;
  EXPECT_FALSE(canvas::is_live(group, true));  // a tab card with pane cards never is
  EXPECT_TRUE(canvas::is_live(group.children.back(), true));
  // Not simply 12 × zoom: 0.1 would give 1.2 but is held at 2, and 0.55 would give 6.6 but comes
  // out as 6.5.
  EXPECT_FLOAT_EQ(canvas::preview_font_px(1), 12);
  EXPECT_FLOAT_EQ(canvas::preview_font_px(0.1f), 2);
  EXPECT_FLOAT_EQ(canvas::preview_font_px(0.55f), 6.5f);
}

TEST(CanvasCard, TextsOfTheBodyAndFooter) {
  CanvasCard c = agent("a", CardState::Terminal);
  c.detail.reset();
  EXPECT_EQ(canvas::activity_text(c), "A plain terminal.");
  c.state = CardState::Stopped;
  EXPECT_EQ(canvas::activity_text(c), "Not running.");
  // An empty detail counts as present and is shown as it is; a missing one falls back to the
  // state's sentence.
  c.detail = "";
  EXPECT_EQ(canvas::activity_text(c), "");
  // The caption after its first middle dot; a pane caption without one shows whole.
  c.caption = "Tab 2 · claude:opus";
  // `Tab 2` is cut off with its dot, and the given name goes in front, joined by a new dot.
  EXPECT_EQ(canvas::footer_line(c, std::string("web"), 0), "web · claude:opus");
  c.caption = "Tab 2 › 1";
  EXPECT_EQ(canvas::footer_line(c, std::nullopt, 0), "Tab 2 › 1");
  c.caption.reset();
  EXPECT_EQ(canvas::footer_line(c, std::nullopt, 0), "");
  // The time passed in is three minutes, in milliseconds, after the last activity. With no caption
  // or name left, the age alone must fill the line; its wording is left open.
  c.last_activity = 1'000'000;
  EXPECT_FALSE(canvas::footer_line(c, std::nullopt, 1'000'000 + 3 * 60'000).empty());
}

TEST(CanvasCard, PreviewTargets) {
  CanvasCard shell = agent("s", CardState::Terminal);
  CanvasCard chat = agent("c", CardState::Idle, "c-chat");
  CanvasCard closed = agent("x", CardState::Stopped, "c-closed");
  CanvasCard running = agent("r", CardState::Idle, "c-run");
  // Idle with an open terminal, like `c-run`, so chat mode alone rules out its preview.
  auto chat_conv = conversation("c-chat", api::AgentActivity::Idle);
  chat_conv.mode = api::ConversationMode::Chat;
  const std::vector<api::ConversationSummary> convs{chat_conv, conversation("c-closed", api::AgentActivity::Idle, false),
                                                    conversation("c-run", api::AgentActivity::Idle)};
  // The shell's target is keyed by its pane and needs no conversation row, while the running
  // agent's is keyed by its conversation.
  EXPECT_EQ(canvas::preview_target(shell, convs)->key(), "canvas:shell:p-s");
  EXPECT_FALSE(canvas::preview_target(chat, convs));
  EXPECT_FALSE(canvas::preview_target(closed, convs));
  EXPECT_EQ(canvas::preview_target(running, convs)->key(), "canvas:agent:c-run");
  EXPECT_FALSE(canvas::preview_target(space({}), convs));
}

TEST(CanvasCard, FarAndFullFormsAsDrawn) {
  Bench b;
  CanvasCard a = agent("a", CardState::Idle);
  a.detail = "Reading the router";
  a.number = "3";
  b.show({space({a})});
  EXPECT_TRUE(b.shown("canvas-card-head-tab:a"));
  EXPECT_NE(scene_text(*b.w, "canvas-card-body-tab:a").find("Readingtherouter"), std::string::npos);
  auto zoom_to = [&](float z) {
    b.act([z](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
      c.set_view({100, 100}, z);
      cx.notify();
      return 0;
    });
  };
  zoom_to(0.5f);
  EXPECT_FALSE(b.shown("canvas-card-head-tab:a"));
  EXPECT_NE(scene_text(*b.w, "canvas-card-tab:a").find("Agenta"), std::string::npos);
  zoom_to(0.2f);  // 53 px wide: the glyph alone
  EXPECT_EQ(scene_text(*b.w, "canvas-card-tab:a"), "");
}

TEST(CanvasCard, ExpertCardsWithoutATerminalSayNotRunning) {
  Bench b;
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_expert(true, cx);
    return 0;
  });
  CanvasCard stopped = agent("x", CardState::Stopped, "c-x");
  CanvasCard idle = agent("i", CardState::Idle, "c-i");
  b.show({space({stopped, idle})}, {conversation("c-x", api::AgentActivity::Idle, false), conversation("c-i", api::AgentActivity::Idle)});
  // Set after the items, as the first ones fit the view and would replace this zoom. At 0.5 a
  // plain card would be in its far form, but these are above expert mode's limit of 0.3.
  b.act([](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    c.set_view({0, 0}, 0.5f);
    cx.notify();
    return 0;
  });
  EXPECT_NE(scene_text(*b.w, "canvas-card-body-tab:x").find("Notrunning.Openitstabtostartitagain."), std::string::npos);
  EXPECT_FALSE(b.shown("canvas-resize-tab:x"));  // a stopped agent cannot be resized
  EXPECT_TRUE(b.shown("canvas-resize-tab:i"));
  // A stopped agent's card is faded.
  auto box_opacity = [&](const char* id) -> std::optional<float> {
    const auto bb = b.bounds(id);
    const float s = b.w->window().scale_factor();
    // Finds the card's box among the painted quads by left, top and width, with half a device
    // pixel of tolerance; the bounds are scaled up because quads are in device pixels. The first
    // match wins, and no match gives an empty result, which fails the comparisons below.
    for (const gui::Quad& q : b.w->scene().quads())
      if (std::abs(q.bounds.origin.x - bb.origin.x.value * s) < 0.5f && std::abs(q.bounds.origin.y - bb.origin.y.value * s) < 0.5f &&
          std::abs(q.bounds.size.width - bb.size.width.value * s) < 0.5f)
        return q.opacity;
    return std::nullopt;
  };
  EXPECT_EQ(box_opacity("canvas-card-tab:x"), std::optional<float>(0.7f));
  EXPECT_EQ(box_opacity("canvas-card-tab:i"), std::optional<float>(1.f));
  // Without a hub connection no preview is made; the idle card shows the same text.
  EXPECT_EQ(b.state().preview_count(), 0u);
}

TEST(CanvasCardMenu, EntriesByCard) {
  Bench b;
  // Just one tab is synced, with the id of the terminal card, so that card alone gets the tab's
  // entries above its own.
  api::TabSummary tab;
  tab.id = "a";
  tab.label = "shell";
  api::PaneSummary pane;
  pane.id = "p-a";
  tab.panes = {pane};
  CanvasCard terminal = agent("a", CardState::Terminal);
  CanvasCard ended = agent("e", CardState::Idle, "c-e");
  CanvasCard closed = agent("c", CardState::Stopped, "c-c");
  // Its terminal still counts as open but the conversation is marked as ended, which brings
  // `Resume agent`; the closed conversation below lacks the mark and the entry.
  auto ended_conv = conversation("c-e", api::AgentActivity::Idle);
  ended_conv.ended = api::ConversationEnded{1, std::nullopt};
  b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    canvas::CanvasSource source;
    source.space_id = "s-web";
    c.sync_tabs(source, {tab}, {}, {}, cx);
    c.set_items({space({terminal, ended, closed})}, {ended_conv, conversation("c-c", api::AgentActivity::Idle, false)}, {}, cx);
    c.fit_to_window(cx);  // the first items fitted the view; these are wider
    return 0;
  });
  auto menu_of = [&](std::string_view id) {
    b.w->simulate_keystrokes("escape");  // the open menu may cover the next card
    b.redraw();
    auto at = b.w->center_of(id);
    b.w->simulate_mouse_down(at, gui::MouseButton::Right);
    b.w->simulate_mouse_up(at, gui::MouseButton::Right);
    b.redraw();
    return menu_rows(b);
  };
  EXPECT_EQ(menu_of("canvas-card-space:s-web"), (std::vector<std::string>{"Open space"}));
  EXPECT_EQ(b.state().selected, "space:s-web");
  auto rows = menu_of("canvas-card-tab:a");
  // Guards `front()` and `end() - 3` below, which would reach out of range on too short a list.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows.front(), "# shell");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Close tab"), rows.end());
  // The tab's own entries in the middle are not pinned, apart from `Close tab`, so others can be
  // added there without touching this test.
  EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()), (std::vector<std::string>{"---", "# Terminal", "Open tab"}));
  EXPECT_EQ(menu_of("canvas-card-tab:e"), (std::vector<std::string>{"Open tab", "Resume agent", "---", "Archive"}));
  EXPECT_EQ(menu_of("canvas-card-tab:c"), (std::vector<std::string>{"Open tab", "---", "Archive"}));
}

TEST(CanvasCard, PrunePreviews) {
  // Plain integers serve as the values, since the keys alone decide what stays.
  std::map<std::string, int> previews{{"canvas:agent:a", 1}, {"canvas:agent:b", 2}, {"canvas:shell:c", 3}};
  canvas::prune_previews(previews, std::set<std::string>{"canvas:agent:a", "canvas:shell:c"});
  EXPECT_EQ(previews, (std::map<std::string, int>{{"canvas:agent:a", 1}, {"canvas:shell:c", 3}}));
  canvas::prune_previews(previews, std::set<std::string>{});
  EXPECT_TRUE(previews.empty());
}

TEST(CanvasPaint, DotsAndFlights) {
  // The results fit a 20 px step, less 10: 25 wraps to 5 and gives -5, while -3 has to wrap up to
  // 17 and give 7, where a signed remainder would give -13.
  EXPECT_FLOAT_EQ(canvas::first_dot(0), -10);
  EXPECT_FLOAT_EQ(canvas::first_dot(25), -5);
  EXPECT_FLOAT_EQ(canvas::first_dot(-3), 7);
  // Start, first control, second control and end. The controls lie on the ends, so y stays 0 and x
  // runs from 0 to 100.
  canvas::FlightFrame f{{0, 0}, {0, 0}, {100, 0}, {100, 0}, 0};
  EXPECT_TRUE(canvas::flight_points(f).empty());
  f.progress = 1;
  EXPECT_TRUE(canvas::flight_points(f).empty());
  f.progress = 0.5f;  // e = 57: 43 % … 57 % of the curve
  auto pts = canvas::flight_points(f);
  ASSERT_EQ(pts.size(), 9u);
  // The cubic Bézier's x for those points: the two terms with x = 0 drop out, leaving the last
  // two.
  auto x_at = [](float t) { return 3 * (1 - t) * t * t * 100 + t * t * t * 100; };
  EXPECT_NEAR(pts.front().x, x_at(0.43f), 1e-3);
  EXPECT_NEAR(pts.back().x, x_at(0.57f), 1e-3);
  // Snapped lines sit on device pixels: a 1 px line at scale 2 is centred on a device pixel edge pair.
  EXPECT_FLOAT_EQ(canvas::snap(10.3f, 2, 1), 10.5f);
}

// A card's "Copy ID" says "Copied" for a moment, then the menu closes, as in the workbench's menus.
TEST(CanvasCardMenu, CopyIdShowsCopiedBeforeTheMenuCloses) {
  Bench b;
  api::TabSummary tab;
  tab.id = "a";
  tab.label = "shell";
  api::PaneSummary pane;
  pane.id = "p-a";
  tab.panes = {pane};
  b.act([&](AgentCanvas& c, gui::Window&, gui::Context<AgentCanvas>& cx) {
    canvas::CanvasSource source;
    source.space_id = "s-web";
    c.sync_tabs(source, {tab}, {}, {}, cx);
    c.set_items({space({agent("a", CardState::Terminal)})}, {}, {}, cx);
    return 0;
  });
  auto at = b.w->center_of("canvas-card-tab:a");
  b.w->simulate_mouse_down(at, gui::MouseButton::Right);
  b.w->simulate_mouse_up(at, gui::MouseButton::Right);
  b.redraw();
  ASSERT_TRUE(b.shown("menu-item-tab-menu-copy-id"));
  b.w->simulate_click("menu-item-tab-menu-copy-id");
  // Drawn with the clock standing still, to catch the changed label before the delayed close.
  b.w->draw();
  EXPECT_EQ(b.t.platform().clipboard, "a");
  EXPECT_TRUE(kit::open_menu_of("canvas-popup", b.t.app()));
  EXPECT_EQ(scene_text(*b.w, "menu-item-tab-menu-copy-id.label"), "Copied");
  // Long enough for the menu to have closed; the exact delay is not pinned.
  b.t.advance_clock(std::chrono::milliseconds(700));
  b.redraw();
  EXPECT_FALSE(kit::open_menu_of("canvas-popup", b.t.app()));
  // The canvas must let go of its menu as well as the kit, or it would go on reporting an open
  // one.
  EXPECT_FALSE(b.state().menu_open());
}
