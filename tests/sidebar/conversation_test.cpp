// Conversation rows: titles, the status badge, the step progress, and the click that opens the
// conversation's space.
#include <gtest/gtest.h>

#include "kit/menu.h"

#include "tree_support.h"
#include "../support/ui_fixture.h"
#include "views/ui/common.h"
#include "kit/root.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/inbox.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/tree_conversation.h"

using namespace sidebar;
using namespace tree_test;

namespace {

// Checks conversation rows at two levels: title, badge and tooltip functions are called directly
// on hand-built values, and whole rows are drawn in a test window. For the drawn tests, a small
// host entity holds the summaries, and the row hosts render them inside an update of the fixture's
// sidebar. Each such test calls start() first, then puts its own root and window in place of those
// held by the fixture, so that the lookups by element id see the new scene. Clicks are judged by
// the events they leave in the shared events list or by the menus they open. Inbox messages come
// from application-wide state, not from the summary.
api::ConversationSummary conversation(std::string id, std::string space_id) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space_id);
  c.title = "Fix the login redirect";
  return c;
}

// One summary is changed step by step, so each expectation builds on the one before. A tab with a
// Name label wins over the conversation's title, a Number label gives "Tab" and the tab's number,
// and an Agent label falls back to the title. The label "review" stays set throughout, which shows
// that the last two sources ignore it.
TEST(ConversationTitle, TabLabelNumberOrTitle) {
  auto c = conversation("c1", "s-web");
  EXPECT_EQ(conversation_title(c), "Fix the login redirect");
  c.tab = api::ConversationTab{"t1", 2, "review", api::LabelSource::Name, 0};
  EXPECT_EQ(conversation_title(c), "review");
  c.tab->label_source = api::LabelSource::Number;
  EXPECT_EQ(conversation_title(c), "Tab 2");
  // Panes count from zero and are shown from one: pane 1 of tab 2 reads "Tab 2 › 2", while pane 0
  // above added no suffix.
  c.tab->pane = 1;
  EXPECT_EQ(conversation_title(c), "Tab 2 › 2");
  c.tab->label_source = api::LabelSource::Agent;
  EXPECT_EQ(conversation_title(c), "Fix the login redirect");
}

// The cases fix which state wins when several apply. Working beats a queued wait, a queued wait
// beats finished steps, and Blocked beats finished steps too. A wait of kind Other does not hold
// back Done. Done needs steps that are all finished and a conversation not yet seen; an empty step
// list does not count as finished.
TEST(ConversationBadgeKind, WaitingThenDoneThenActivity) {
  using B = ConversationBadge;
  auto c = conversation("c1", "s");
  api::AgentWaiting queued;
  queued.kind = api::WaitingKind::Queued;
  api::AgentWaiting other;
  other.kind = api::WaitingKind::Other;
  struct Case {
    api::AgentActivity activity;
    std::optional<api::AgentWaiting> waiting;
    std::vector<api::ConversationStep> steps;
    bool seen;
    B want;
  };
  // The first flag after the name marks a step as finished, so the second list has one finished
  // step of two and must not give Done.
  const std::vector<api::ConversationStep> all_done = {{"a", true, false}, {"b", true, false}};
  const std::vector<api::ConversationStep> half = {{"a", true, false}, {"b", false, true}};
  const Case cases[] = {
      {api::AgentActivity::Idle, queued, all_done, false, B::Queued},
      {api::AgentActivity::Working, queued, {}, false, B::Working},  // a working agent waits for nothing
      {api::AgentActivity::Idle, other, all_done, false, B::Done},
      {api::AgentActivity::Idle, std::nullopt, all_done, true, B::Idle},  // seen: no longer announced as done
      {api::AgentActivity::Idle, std::nullopt, half, false, B::Idle},
      {api::AgentActivity::Idle, std::nullopt, {}, false, B::Idle},
      {api::AgentActivity::Blocked, std::nullopt, all_done, false, B::Blocked},
  };
  // All four inputs are overwritten on each pass, so nothing carries over from the case before.
  // The index printed on failure counts from zero.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    c.activity = cases[i].activity;
    c.waiting = cases[i].waiting;
    c.steps = cases[i].steps;
    c.seen = cases[i].seen;
    EXPECT_EQ(conversation_badge_kind(c), cases[i].want) << i;
  }
}

// Draws exactly two rows, the first without trailing text and the second with "Studio". Rows must
// therefore hold at least two summaries, since both are read by index without a check.
struct ConversationHost {
  gui::Entity<Sidebar> sidebar;
  std::vector<api::ConversationSummary> rows;
  gui::AnyElement render(gui::Window&, gui::Context<ConversationHost>& cx) {
    // The rows need the sidebar and its own context, which exist only inside the update callback.
    // The element is carried out through this optional, which the callback has filled by the time
    // update returns.
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) {
      auto column = gui::div().w(gui::px(280)).flex().flex_col();
      column.child(render_conversation_item(s, rows[0], std::nullopt, c));
      column.child(render_conversation_item(s, rows[1], std::string("Studio"), c));
      out = gui::AnyElement(std::move(column));
    });
    return std::move(*out);
  }
};

class ConversationRows : public TreeTest {};

TEST_F(ConversationRows, ShowProgressOrTrailingTextAndOpenTheirSpace) {
  start();
  auto a = conversation("c1", "s-web");
  a.steps = {{"a", true, false}, {"b", false, true}, {"c", false, false}};
  auto b = conversation("c2", "s-gone");  // its space is not shown
  // Both rows have the same steps, so the progress missing from the second is due to its trailing
  // text and not to a lack of steps.
  b.steps = a.steps;
  auto sb = *sidebar;
  auto h = t.app().new_entity<ConversationHost>([&](auto&) { return ConversationHost{sb, {a, b}}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  // Replaces the window held so far; text, shown and the simulated input below then act on the
  // rows of this host.
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  EXPECT_EQ(text("conversation.c1.progress"), "1/3");
  EXPECT_EQ(text("conversation.c2.trailing"), "Studio");
  EXPECT_FALSE(shown("conversation.c2.progress"));  // the trailing text takes its place
  EXPECT_TRUE(shown("glyph.conversation.c1"));
  // Drops whatever was emitted during setup, so that the emptiness check after the first click
  // speaks of that click alone.
  events.clear();
  window->simulate_click("conversation.c2");
  t.run_until_parked();
  EXPECT_TRUE(events.empty());
  window->simulate_click("conversation.c1");
  t.run_until_parked();
  ASSERT_FALSE(events.empty());
  // Only the last event is looked at, so others may come before it. The check above keeps back()
  // from being called on an empty list.
  auto* open = std::get_if<OpenSpace>(&events.back());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->space_id, "s-web");
  EXPECT_EQ(open->conversation_id, std::optional<std::string>("c1"));
}

// A row is selected while its space is the page and the tab shown there is the conversation's
// own: the space alone, or a row without a tab, is not enough.
TEST_F(ConversationRows, ARowIsSelectedOnlyWhileItsTabIsShown) {
  start();
  auto a = conversation("c1", "s-web");
  a.tab = api::ConversationTab{"t-web-2", 2, "Fix", api::LabelSource::Name, 0};
  auto b = conversation("c2", "s-web");  // no tab
  auto sb = *sidebar;
  auto h = t.app().new_entity<ConversationHost>([&](auto&) { return ConversationHost{sb, {a, b}}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->simulate_mouse_move(gui::Point<gui::Pixels>{gui::px(900), gui::px(700)});  // no row under the pointer
  // Only the first case selects a row. The last one has the right tab id but another space as the
  // page, so a match on the tab alone would fail it. The second row, having no tab, stays
  // unselected even where the shown tab is absent too.
  const struct {
    SidebarTarget page;
    std::optional<std::string> tab;
    bool first, second;
  } cases[] = {
      {state::page::Space{"s-web"}, std::string("t-web-2"), true, false},
      {state::page::Space{"s-web"}, std::string("t-web-1"), false, false},
      {state::page::Space{"s-web"}, std::nullopt, false, false},
      {state::page::Space{"s-api"}, std::string("t-web-2"), false, false},
  };
  for (const auto& c : cases) {
    with_sidebar([&](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
      s.open_target = c.page;
      s.shown_tab_id = c.tab;
    });
    // The rows are drawn by the host, not by the sidebar whose fields were just changed, so the
    // host itself is told to render again before the draw.
    h.update(t.app(), [](ConversationHost&, gui::Context<ConversationHost>& x) { x.notify(); });
    window->draw();
    SCOPED_TRACE(c.tab.value_or("no tab"));
    // A selected row is painted in the same colour as a hovered one. With the pointer over a row
    // this check could not tell the two apart, which is why it was moved away beforehand.
    EXPECT_EQ(views_test::has_fill_in(window->scene(), *window->bounds_of("conversation.c1"), ui::pal().hover), c.first);
    EXPECT_EQ(views_test::has_fill_in(window->scene(), *window->bounds_of("conversation.c2"), ui::pal().hover), c.second);
  }
}

}  // namespace

namespace {

// Draws context meters of a few fills.
struct MeterHost {
  std::vector<double> fills;
  gui::AnyElement render(gui::Window&, gui::Context<MeterHost>&) {
    auto column = gui::div().w(gui::px(280)).flex().flex_col();
    // Each meter sits in a box with its index in the id, so a meter that draws no text can still
    // be looked up and compared with its case.
    for (std::size_t i = 0; i < fills.size(); ++i) {
      column.child(gui::div().id("meter." + std::to_string(i)).child(conversation_badge(fills[i])));
    }
    return column;
  }
};

// The threshold applies to the fill before rounding: 74.6 would round to 75 but shows nothing,
// while 75 shows "75%". From there on the number is rounded, 89.5 giving "90%", and capped, 130
// giving "100%". A negative fill shows no text.
TEST_F(ConversationRows, TheContextMeterNamesTheFillFromThreeQuarters) {
  start();
  const std::vector<std::pair<double, std::string>> cases = {
      {74.6, ""}, {75, "75%"}, {89.5, "90%"}, {90, "90%"}, {130, "100%"}, {-5, ""}};
  std::vector<double> fills;
  for (const auto& c : cases) fills.push_back(c.first);
  auto h = t.app().new_entity<MeterHost>([&](auto&) { return MeterHost{fills}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(text("meter." + std::to_string(i)), cases[i].second) << cases[i].first;
}

TEST_F(ConversationRows, AConversationInATabOpensInANewTabAndCarriesItsPullRequests) {
  start();
  auto a = conversation("c1", "s-web");
  a.tab = api::ConversationTab{"t-web-2", 2, "", api::LabelSource::Agent, 0};
  a.pull_requests = {api::OpenedPullRequest{"https://github.com/o/r/pull/5", 5}};
  auto b = conversation("c2", "s-web");  // no tab: its menu has no new-tab head
  auto sb = *sidebar;
  auto h = t.app().new_entity<ConversationHost>([&](auto&) { return ConversationHost{sb, {a, b}}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  // The chip's id is made of the space id and the request's address, so finding it proves that the
  // row carries this very request.
  EXPECT_TRUE(shown("prs-s-web-https://github.com/o/r/pull/5"));
  events.clear();
  window->simulate_mouse_down(window->center_of("conversation.c1"), gui::MouseButton::Middle);
  window->simulate_mouse_up(window->center_of("conversation.c1"), gui::MouseButton::Middle);
  t.run_until_parked();
  // Exactly one event: the middle click must not also open the space the ordinary way.
  ASSERT_EQ(events.size(), 1u);
  auto* again = std::get_if<OpenSpaceAgain>(&events[0]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->tab_id, std::optional<std::string>("t-web-2"));
  window->simulate_click("context-menu-conversation.c2", gui::MouseButton::Right);
  t.run_until_parked();
  window->draw();
  EXPECT_FALSE(window->bounds_of("menu-row-Open in new tab"));
}

}  // namespace

namespace {

// One conversation row in a column of the given width.
struct NarrowHost {
  gui::Entity<Sidebar> sidebar;
  api::ConversationSummary row;
  float width;
  gui::AnyElement render(gui::Window&, gui::Context<NarrowHost>& cx) {
    std::optional<gui::AnyElement> out;
    sidebar.update(cx.app(), [&](Sidebar& s, gui::Context<Sidebar>& c) {
      // The menu layer is placed in the same column as the row, so that the menu opened from the
      // pill is drawn in this window as well.
      out = gui::AnyElement(gui::div().w(gui::px(width)).flex().flex_col().child(render_conversation_item(s, row, std::nullopt, c))
                                .child(button_menu_layer(c.app())));
    });
    return std::move(*out);
  }
};

TEST_F(ConversationRows, WaitingMessagesShowAPillThatOpensTheirMenu) {
  EXPECT_EQ(inbox_pill_tooltip(1), "1 message waiting");
  EXPECT_EQ(inbox_pill_tooltip(3), "3 messages waiting");
  start();
  api::InboxEntry entry;
  entry.id = "e1";
  entry.conversation_id = "c1";
  entry.delivery = "at-stop";
  // Two messages in a single entry: the "2" expected on the pill counts messages, not entries.
  for (const char* id : {"m1", "m2"}) {
    api::InboxMessage m;
    m.id = id;
    m.text = "Rebase onto main first";
    entry.messages.push_back(m);
  }
  inbox::state(t.app()).store.store({entry}, {});
  auto c = conversation("c1", "s-web");
  c.steps = {{"a", false, true}};
  auto sb = *sidebar;
  for (float width : {280.0f, 150.0f}) {
    SCOPED_TRACE(width);
    auto h = t.app().new_entity<NarrowHost>([&](auto&) { return NarrowHost{sb, c, width}; });
    root = kit::Root::make(t.app(), gui::AnyView(h));
    auto r = *root;
    window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    window->draw();
    window->draw();  // the row knows its width from the layout before
    // The 200 here merely tells the two tested widths apart. At 280 px the pill carries its count,
    // at 150 px it is still there but without a number.
    EXPECT_EQ(text("inbox-indicator-row-c1"), width > 200 ? "2" : "");
  }
  events.clear();
  // The loop left the 150 px window open, so this is the pill without a number. Its bounds are
  // copied before the click, to be compared with the menu's place afterwards.
  const auto pill = *window->bounds_of("inbox-indicator-row-c1");
  window->simulate_click("inbox-indicator-row-c1");
  t.run_until_parked();
  window->draw();
  EXPECT_TRUE(events.empty());  // the row did not open
  EXPECT_TRUE(window->bounds_of("menu-row-Deliver now"));
  // The menu opens below the pill, 12 px to the left of it and 12 px down, wherever the click fell.
  auto menu = kit::open_menu_of("sidebar-button-menu", t.app());
  ASSERT_TRUE(menu);
  auto drawn = window->bounds_of("popup-menu-" + std::to_string(menu->id()));
  ASSERT_TRUE(drawn);
  // For example, a pill at x 100 and y 20 with a height of 18 puts the menu at x 88 and y 50.
  EXPECT_FLOAT_EQ(drawn->origin.x.value, pill.origin.x.value - 12);
  EXPECT_FLOAT_EQ(drawn->origin.y.value, pill.origin.y.value + pill.size.height.value + 12);
  // A held message opens its own dialog.
  window->simulate_click("menu-row-Rebase onto main first");
  t.run_until_parked();
  window->draw();
  // The text read from the scene has no spaces, hence the joined words.
  EXPECT_NE(scene_text(*window).find("Messagefrom"), std::string::npos);
  window->simulate_keystrokes("escape");
  t.run_until_parked();

  // The sidebar follows the program's inbox: once the messages are delivered the pill goes.
  auto h = t.app().new_entity<NarrowHost>([&](auto&) { return NarrowHost{sb, c, 280}; });
  // The inbox change reaches the sidebar, but the row is drawn by the host. This observer passes
  // the sidebar's notice on; without it the host would have no cause to render again and the old
  // pill could stay.
  subscriptions.push_back(t.app().observe_entity(sb.id(), [h](gui::App& a) {
    h.update(a, [](NarrowHost&, gui::Context<NarrowHost>& x) { x.notify(); });
  }));
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  // The pill has to be there first, or its absence below would prove nothing.
  ASSERT_TRUE(window->bounds_of("inbox-indicator-row-c1"));
  // The store was filled directly earlier, before a window showed the row. Here the window is
  // already open, so the change goes through the global's update, and no refresh is asked for by
  // hand. Storing empty lists replaces the earlier entry.
  t.app().update_global<inbox::InboxState>([](inbox::InboxState& st, gui::App&) { st.store.store({}, {}); });
  t.run_until_parked();
  window->draw();
  EXPECT_FALSE(window->bounds_of("inbox-indicator-row-c1"));
}

}  // namespace

namespace {

// A sender the inbox placed in a numbered tab reads "from tab N": the inbox looks senders up by
// their pane first, as the menu must.
TEST_F(ConversationRows, AHeldMessageNamesTheSendersNumberedTab) {
  start();
  api::InboxEntry entry;
  entry.id = "e1";
  entry.conversation_id = "c1";
  entry.delivery = "at-stop";
  api::InboxMessage m;
  m.id = "m1";
  m.text = "Rebase onto main first";
  // The sender has a conversation, a pane and a name. The name is what the menu must not fall back
  // to once the tab is found.
  m.from.conversation_id = "c-sender";
  m.from.pane_id = "p-sender";
  m.from.name = "reviewer";
  entry.messages.push_back(m);
  api::TabTarget target;
  target.tab = tab("t-sender", "s-api", 3, "3");
  target.tab.label_source = api::LabelSource::Number;
  target.pane_id = "p-sender";
  // The target is filed under the pane id only, so a lookup by "c-sender" would miss it and the
  // tab's number would not be shown.
  inbox::state(t.app()).store.store({entry}, {{"p-sender", target}});
  // Fixes the keys the inbox asks for: the entry's own conversation, then the sender's pane in
  // place of the sender's conversation.
  ASSERT_EQ(inbox::target_keys({entry}), (std::vector<std::string>{"c1", "p-sender"}));

  auto h = t.app().new_entity<NarrowHost>([&](auto&) { return NarrowHost{*sidebar, conversation("c1", "s-web"), 280}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  window->draw();
  window->simulate_click("inbox-indicator-row-c1");
  t.run_until_parked();
  window->draw();
  const std::string shown = scene_text(*window);
  EXPECT_NE(shown.find("fromtab3"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("fromreviewer"), std::string::npos);
}


// A chip of several pull requests shows the first by rank with the number of the others, tinted by
// the feed's status of that first one (a draft in the faint colour), or in the closed colour when
// the first is open with failing checks.
TEST_F(ConversationRows, AChipOfSeveralPullRequestsShowsTheFirstAndCountsTheOthers) {
  start();
  ASSERT_TRUE(read().pull_requests.value());  // the demo feed: #12 is a draft, #35 merged, #39 open and failing
  // The number goes into both the address and the number field, so the chip ids built further down
  // match these requests.
  auto ref = [](int n) { return api::OpenedPullRequest{"https://example.com/demo/web/pull/" + std::to_string(n), std::uint32_t(n)}; };
  auto a = conversation("c1", "s-web");
  // In both rows the request expected on the chip is listed second, so taking the first of the
  // list would fail: the draft 12 ranks before the merged 35, and the failing 39 before the draft
  // 12.
  a.pull_requests = {ref(35), ref(12)};
  auto b = conversation("c2", "s-web");
  b.pull_requests = {ref(12), ref(39)};
  auto sb = *sidebar;
  auto h = t.app().new_entity<ConversationHost>([&](auto&) { return ConversationHost{sb, {a, b}}; });
  root = kit::Root::make(t.app(), gui::AnyView(h));
  auto r = *root;
  window.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
  window->draw();
  const struct {
    int primary;
    const char* text;
    gui::Hsla tint;
  } cases[] = {{12, "12+1", ui::pal().fg_faint}, {39, "39+1", ui::pal().closed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The id holds the address of the request shown, so a chip led by the other request would not
    // be found.
    const std::string chip = "prs-s-web-https://example.com/demo/web/pull/" + std::to_string(c.primary);
    ASSERT_TRUE(shown(chip));
    EXPECT_EQ(text(chip), c.text);
    EXPECT_EQ(text(chip + ".frame"), c.text) << "the number and the count stand inside the pill";
    auto area = *window->bounds_of(chip);
    std::vector<gui::Rgba> tints;
    // Icons have no element id, so the scene's pull-request icons are filtered by place: one
    // belongs to the chip if its top left corner lies inside, with the right and bottom edges left
    // out.
    for (const auto& icon : views_test::svgs(window->scene(), "icons/pull-request.svg")) {
      const float x = icon.bounds.origin.x, y = icon.bounds.origin.y;
      if (x >= area.origin.x.value && x < (area.origin.x + area.size.width).value && y >= area.origin.y.value &&
          y < (area.origin.y + area.size.height).value)
        tints.push_back(icon.color);
    }
    // One icon stands for the whole chip however many requests it counts, and the check also
    // guards the access to the first tint below.
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_TRUE(views_test::same_color(tints[0], c.tint));
  }
}

}  // namespace
