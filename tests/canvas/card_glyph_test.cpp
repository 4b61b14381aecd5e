// The glyph a canvas card starts with, and the status it carries.
#include <chrono>

#include "../support/scene_text.h"
#include "card_fixture.h"
#include "state/lookups.h"
#include "state/shell_prefs.h"
#include "views/canvas/card_glyph.h"
#include "views/ui/common.h"

namespace {

using canvas::CanvasCard;
using canvas::CardKind;
using canvas::CardState;
using canvas::WaitingKind;
using canvas_test::Fixture;
using gui::px;

// Steps, waiting, detail and conversation stay at their defaults, so a test sets only what it is
// about. The key ends up in the element id `glyph.card.tab:t1`.
CanvasCard agent(std::optional<std::string> tool, CardState state) {
  CanvasCard c;
  c.key = "tab:t1";
  c.kind = CardKind::Tab;
  c.title = "Fix the login";
  c.tool = std::move(tool);
  c.state = state;
  c.space_id = "s1";
  return c;
}

struct Drawn {
  std::vector<std::string> svgs;
  bool wrapped = false;
};

// Paints one card in a window of its own and returns plain values, as the fixture ends with the
// call. Only icons centred in the padded host count, and `wrapped` tells whether the element named
// after the card's key was drawn.
Drawn draw(const CanvasCard& card, const std::vector<api::ConversationSummary>& rows = {}) {
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().id("host").p(px(10)).flex().child(
        canvas::card_glyph_with_status(rows, card, canvas::card_glyph(card, 20))));
  });
  return {canvas_test::svg_paths_in(f.w->scene(), f.w->bounds_of("host").value(), f.w->window().scale_factor()),
          f.w->bounds_of("glyph.card." + card.key).has_value()};
}

TEST(CardGlyph, ByKindStateAndTool) {
  using V = std::vector<std::string>;
  CanvasCard space;
  space.key = "space:s9";
  space.space_id = "s9";  // nothing cached for it
  CanvasCard queued = agent("codex", CardState::Idle);
  queued.waiting = WaitingKind::Queued;
  queued.steps_done = 2;  // done as well: the queue wins
  queued.steps_total = 2;
  CanvasCard background = agent("codex", CardState::Idle);
  background.waiting = WaitingKind::Background;
  CanvasCard done = agent("codex", CardState::Idle);
  done.steps_done = 3;
  done.steps_total = 3;
  // Differs from `done` by this flag alone: 3 of 3 steps gives the done badge until the card was
  // seen, then the idle one.
  CanvasCard seen = done;
  seen.seen = true;
  // Two of three steps: unfinished work shows as idle, not done.
  CanvasCard half = done;
  half.steps_done = 2;
  // The title has no extension, so the Rust icon can only come from the path in `detail`.
  CanvasCard file = agent(std::nullopt, CardState::File);
  file.title = "main";
  file.detail = "src/main.rs";
  // No `detail` is set here, so the title's extension has to pick the icon.
  CanvasCard titled_file = agent(std::nullopt, CardState::File);
  titled_file.title = "README.md";
  // Icon lists are written in sorted order, as `draw` returns them. The wrapper is expected just
  // where a status badge sits with a tool logo; a lone status icon or logo gets none.
  struct Case {
    const char* what;
    CanvasCard card;
    V svgs;
    bool wrapped;
  } cases[] = {
      {"space without an icon of its own", space, {"icons/space.svg"}, false},
      {"blocked agent", agent("codex", CardState::Blocked), {"icons/status-blocked.svg", "logos/codex.svg"}, true},
      {"working agent", agent("codex", CardState::Working), {"icons/status-working.svg", "logos/codex.svg"}, true},
      {"queued agent", queued, {"icons/status-queued.svg", "logos/codex.svg"}, true},
      {"agent in the background", background, {"icons/status-background.svg", "logos/codex.svg"}, true},
      {"done, not seen", done, {"icons/status-done.svg", "logos/codex.svg"}, true},
      {"done and seen", seen, {"icons/status-idle.svg", "logos/codex.svg"}, true},
      {"steps left", half, {"icons/status-idle.svg", "logos/codex.svg"}, true},
      {"stopped agent", agent("codex", CardState::Stopped), {"logos/codex.svg"}, false},
      {"agent showing a file", agent("codex", CardState::File), {"logos/codex.svg"}, false},
      {"blocked, no tool", agent(std::nullopt, CardState::Blocked), {"icons/status-blocked.svg"}, false},
      {"idle, no tool", agent(std::nullopt, CardState::Idle), {"icons/status-idle.svg"}, false},
      {"file by its path", file, {"icons/file-types/rust.svg"}, false},
      {"file by its title", titled_file, {"icons/file-types/markdown.svg"}, false},
      {"stopped shell", agent(std::nullopt, CardState::Stopped), {"icons/terminal.svg"}, false},
      {"plain terminal", agent(std::nullopt, CardState::Terminal), {"icons/terminal.svg"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d = draw(c.card);
    EXPECT_EQ(d.svgs, c.svgs);
    EXPECT_EQ(d.wrapped, c.wrapped);
  }
}

TEST(CardGlyph, SpaceCardUsesTheCachedIcon) {
  api::IconAppearance rocket;
  rocket.draw = api::IconGlyph{"rocket"};
  rocket.source = api::IconSource::Custom;
  entity_icon::SpaceIconEntry with_icon;
  with_icon.appearance = rocket;
  with_icon.name = "Rocket space";
  entity_icon::SpaceIconEntry plain;
  plain.name = "Plain space";
  // The cache lives outside the fixture, so it is filled before either window is drawn. The plain
  // entry has a name but no appearance.
  entity_icon::cache_icons({{"s-rocket", with_icon}, {"s-plain", plain}});
  CanvasCard card;
  card.key = "space:s-rocket";
  card.space_id = "s-rocket";
  EXPECT_EQ(draw(card).svgs, std::vector<std::string>{"glyphs/rocket.svg"});
  // Only the space id changes while the key still names the rocket space, which shows that the
  // lookup goes by `space_id`.
  card.space_id = "s-plain";
  Fixture f([&](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().child(canvas::card_glyph(card, 20))); });
  auto colour = canvas_test::svg_color(f.w->scene(), "icons/space.svg");
  ASSERT_TRUE(colour);
  EXPECT_TRUE(canvas_test::same_color(*colour, ui::pal().fg_muted));
}

// The glyph keeps the size it was asked for at any interface zoom, badge and all (the badged box
// keeps a trailing gap of 3/14 of its size).
TEST(CardGlyph, BadgedGlyphKeepsItsSizeAtAnyZoom) {
  for (std::uint32_t percent : {100u, 150u}) {
    SCOPED_TRACE(percent);
    state::zoom::set(percent);
    CanvasCard card = agent("codex", CardState::Working);
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().p(px(10)).flex().items_start().child(canvas::card_glyph_with_status({}, card, canvas::card_glyph(card, 28))));
    });
    auto box = f.w->bounds_of("glyph.card.tab:t1");
    // The zoom outlives the fixture, so it goes back to 100 before the assertion, which could
    // leave the test early and carry 150 into later ones.
    state::zoom::set(100);
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->size.height.value, 28);
    // The trailing gap is 28 × 3/14 = 6.
    EXPECT_FLOAT_EQ(box->size.width.value, 28 + 6);
  }
}

// Reads the status a user sees on hover: points at the glyph's wrapper, moves the clock two
// seconds on so that the delayed text appears, and draws again. It needs a card that gets the
// wrapper, such as an agent with a tool and a badge. The text comes back without spaces, hence
// `Needsyou`.
std::string hover_text(const CanvasCard& card, const std::vector<api::ConversationSummary>& rows) {
  Fixture f([&](gui::Window&, gui::App&) {
    return gui::AnyElement(gui::div().p(px(40)).flex().child(canvas::card_glyph_with_status(rows, card, canvas::card_glyph(card, 20))));
  });
  f.w->simulate_hover("glyph.card." + card.key);
  f.t.advance_clock(std::chrono::seconds(2));
  f.redraw();
  return scene_text(*f.w);
}

TEST(CardGlyph, StatusComesFromTheConversationRowElseTheCardState) {
  CanvasCard card = agent("codex", CardState::Working);
  card.conversation_id = "c1";
  api::ConversationSummary row;
  row.id = "c1";
  row.seat = "codex";
  row.activity = api::AgentActivity::Blocked;
  row.terminal_open = true;
  // The same blocked row under another id: if rows were not matched by id, it would turn the
  // second text into `Needsyou`.
  api::ConversationSummary other = row;
  other.id = "c2";
  EXPECT_NE(hover_text(card, {other, row}).find("Needsyou"), std::string::npos);
  // No row of the card's conversation: the card's own state speaks.
  std::string from_state = hover_text(card, {other});
  EXPECT_NE(from_state.find("Working"), std::string::npos) << from_state;
  EXPECT_EQ(from_state.find("Needsyou"), std::string::npos) << from_state;
  // With no conversation id no row can match, so the card's blocked state must give the text.
  card.state = CardState::Blocked;
  card.conversation_id.reset();
  EXPECT_NE(hover_text(card, {row}).find("Needsyou"), std::string::npos);
}

}  // namespace
