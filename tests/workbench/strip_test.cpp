#include "../support/ui_fixture.h"
#include "kit/theme.h"
#include "theme/palette.h"
#include "kit/menu.h"
#include "state/shell_prefs.h"
#include "view.h"
#include "views/workbench/menus.h"

using namespace wbv_test;
using gui::px;

namespace {

std::string waiting(const char* kind) { return ",\"activity\":\"idle\",\"waiting\":{\"kind\":\"" + std::string(kind) + "\",\"command\":\"make\",\"since\":0}"; }

// Tabs that show each chip rule; t-mix is shown, with two panes.
std::string chip_listing() {
  const std::string mix_panes = pane_json("n1", ",\"name\":\"build\",\"title\":\"npm run build\"" + waiting("background")) + "," +
                                pane_json("n2", waiting("background"));
  return "[" +
         tab_json("t-mix", 1, mix_panes, split_json("m", "right", 0.5, leaf_json("n1"), leaf_json("n2")),
                  ",\"activity\":\"idle\",\"labelSource\":\"agent\",\"naming\":\"both\"") + "," +
         tab_json("t-queue", 2, pane_json("q1", waiting("background")) + "," + pane_json("q2", waiting("queued")) + "," + pane_json("q3", waiting("other")),
                  split_json("qa", "right", 0.5, leaf_json("q1"), split_json("qb", "down", 0.5, leaf_json("q2"), leaf_json("q3"))),
                  ",\"activity\":\"idle\"") + "," +
         tab_json("t-empty", 3, "", leaf_json("none"), ",\"activity\":\"working\"") + "," +
         tab_json("t-num", 4, pane_json("u1"), leaf_json("u1"), ",\"labelSource\":\"number\",\"naming\":\"both\"") + "," +
         tab_json("t-prev", 5, pane_json("v1") + "," + pane_json("v2"), split_json("v", "down", 0.5, leaf_json("v1"), leaf_json("v2")),
                  ",\"preview\":true,\"labelSource\":\"agent\"") +
         "]";
}

// The element of the workbench's open popup menu, and its entries' labels.
std::string popup_element(gui::App& app) {
  auto m = kit::open_menu_of("workbench-popup", app);
  return m ? "popup-menu-" + std::to_string(m->id()) : std::string("no-popup-menu");
}
std::vector<std::string> popup_labels(gui::App& app) {
  std::vector<std::string> out;
  if (auto m = kit::open_menu_of("workbench-popup", app))
    for (const auto& i : m->read(app).items()) out.push_back(std::string(i.label.str()));
  return out;
}

class StripTest : public ViewTest {
 protected:
  void open_chips(const std::string& tab = "t-mix") {
    Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + chip_listing(), 100);
    b.open_web(tab);
    win().draw();
    hub().control("DELETE", "/__fixture/requests");
  }
};

}  // namespace

TEST_F(StripTest, ChipsShowTheirStatusNumberAndLabelByTheTabsRules) {
  open_chips();
  ASSERT_EQ(b.model().tabs().size(), 5u) << b.model().listing_error().value_or("");
  struct Case {
    const char* id;
    bool present;
  };
  const Case cases[] = {
      {"tab-status-t-mix-status-background", true},  // every idle pane waits in the background
      {"tab-status-t-queue-status-queued", true},    // one queued wait among them; "other" is ignored
      {"tab-status-t-empty-status-working", true},   // no agent panes: the tab's own activity, never done
      {"tab-status-t-num-status-none", false},
      {"tab-number-t-mix", true},                    // naming both with an agent label
      {"tab-number-t-num", false},                   // a number label is the number already
      {"tab-insert-before-t-mix", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.id), c.present) << c.id;
  // A number label is never cut, and gets the wider right padding.
  EXPECT_TRUE(shown("tab-label-t-num"));
}

TEST_F(StripTest, ClicksSelectPinRenameAndClose) {
  open_chips();
  win().simulate_click("tab.t-num");
  b.settle();
  EXPECT_EQ(b.model().active_tab(), "t-num");

  // A double click pins a preview tab; on another tab it opens the rename dialog.
  win().simulate_click("tab.t-prev", gui::MouseButton::Left, 2);
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/tabs/t-prev/pin"});
  win().draw();
  EXPECT_FALSE(shown("prompt-input"));
  hub().control("DELETE", "/__fixture/requests");

  // The close button closes without activating; the middle button closes too.
  b.act([](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { me.select_tab("t-mix", std::nullopt, cx); });
  win().draw();
  Bench::route("DELETE", "/api/tabs/t-num", "\"status\":204,\"empty\":true");
  win().simulate_hover("tab.t-num");
  win().simulate_click("close-tab-button-t-num");
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/tabs/t-num"});
  EXPECT_EQ(b.model().active_tab(), "t-mix");
  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  Bench::route("DELETE", "/api/tabs/t-queue", "\"status\":204,\"empty\":true");
  win().simulate_mouse_down(win().center_of("tab.t-queue"), gui::MouseButton::Middle);
  EXPECT_EQ(sent(), std::vector<std::string>{"DELETE /api/tabs/t-queue"}) << "on the press";
}

TEST_F(StripTest, TheCloseControlShowsOnlyWhileTheChipIsHovered) {
  open_chips();
  auto opacity = [&] {
    const auto r = bounds("close-tab-t-num");
    for (const auto& q : win().scene().quads())
      if (q.bounds.origin.x == r.origin.x.value && q.bounds.size.width == r.size.width.value) return q.opacity;
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(opacity(), 0);
  win().simulate_hover("tab.t-num");
  win().draw();
  EXPECT_FLOAT_EQ(opacity(), 1);
}

TEST_F(StripTest, AHoveredNumberedChipKeepsItsNumberInSight) {
  open_chips();
  win().simulate_hover("tab.t-num");
  win().draw();
  // A cut label fades out under the close control; a number stands whole beside it.
  const auto label = bounds("tab-label-t-num");
  const gui::DeviceBounds text{{label.origin.x.value, label.origin.y.value}, {label.size.width.value, label.size.height.value}};
  for (const auto& q : win().scene().quads()) {
    if (q.opacity > 0 && q.background.kind == gui::Background::Kind::LinearGradient) {
      EXPECT_FALSE(q.bounds.intersects(text)) << "a fade lies over the number";
    }
  }
}

TEST_F(StripTest, AStatusBadgesRingTakesTheChipsBackground) {
  open_chips();
  const auto& pal = theme::palette();
  auto ring_in = [&](const char* chip, gui::Hsla colour) {
    win().draw();
    return views_test::has_fill_in(win().scene(), bounds(chip), colour);
  };
  ASSERT_TRUE(shown("tab-status-t-queue-status-queued"));
  EXPECT_TRUE(ring_in("tab.t-queue", pal.panel)) << "an inactive chip stands on the panel";
  // Hovered, the chip turns to the hover colour: the ring with it, or a panel-coloured halo
  // would stand out around the badge.
  win().simulate_hover("tab.t-queue");
  EXPECT_FALSE(ring_in("tab.t-queue", pal.panel));
  EXPECT_FALSE(ring_in("tab.t-mix", pal.panel)) << "the active chip's ring is its own background";
}

TEST_F(ViewTest, RenamingATabSendsTheNameAndTellsWhatAnEmptyNameFallsBackTo) {
  open_split();
  Bench::route("PATCH", "/api/tabs/t-web-3", "\"status\":204,\"empty\":true");
  win().simulate_click("tab.t-web-3", gui::MouseButton::Left, 2);
  win().draw();
  ASSERT_TRUE(shown("prompt-input"));
  EXPECT_FALSE(shown("prompt-clear")) << "no Restore for a tab without a name of its own";
  win().simulate_input("Checkout");
  win().simulate_click("prompt-submit");
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-web-3 {\"name\":\"Checkout\"}"});
  win().draw();
  EXPECT_FALSE(shown("prompt-input")) << "a saved name closes the dialog";
}

TEST(TabMenu, EntriesAndAutomaticNames) {
  auto labels = [](const std::vector<kit::MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.kind == kit::MenuItem::Kind::Separator ? "-" : std::string(i.label.str()));
    return out;
  };
  views::workbench::TabMenuActions with_split;
  with_split.split = [](api::SplitDirection, gui::Window&, gui::App&) {};
  auto plain = tab(single_tab_json("t-1", 3));
  auto preview = tab(single_tab_json("t-2", 4, "", ",\"preview\":true"));
  using V = std::vector<std::string>;
  EXPECT_EQ(labels(views::workbench::tab_context_menu(plain, false, with_split)),
            (V{"Split right", "Split down", "-", "Rename\u2026", "Copy ID", "-", "Close"}));
  EXPECT_EQ(labels(views::workbench::tab_context_menu(plain, true, with_split)),
            (V{"Split tab right", "Split tab down", "-", "Rename tab\u2026", "Copy tab ID", "-", "Close tab"}));
  EXPECT_EQ(labels(views::workbench::tab_context_menu(preview, false, with_split)),
            (V{"Keep open", "-", "Rename\u2026", "Copy ID", "-", "Close"}));
  EXPECT_EQ(labels(views::workbench::tab_context_menu(plain, false, {})), (V{"Rename\u2026", "Copy ID", "-", "Close"}));

  using views::workbench::AutoNameSource;
  struct Case {
    std::string json;
    std::string text;
    AutoNameSource source;
    std::string ending;
  };
  const std::string file = ",\"file\":{\"path\":\"/w/a.md\",\"name\":\"a.md\"}";
  const Case cases[] = {
      {tab_json("t", 3, pane_json("p", ",\"title\":\"  \"") + "," + pane_json("q", ",\"title\":\" Fix it \""), leaf_json("p")), "Fix it",
       AutoNameSource::Agent, " \u201cFix it\u201d, which follows its agent's title."},
      {tab_json("t", 3, pane_json("p", ",\"title\":\"New conversation \",\"conversationId\":\"c\""), leaf_json("p")), "3",
       AutoNameSource::Number, " its number, 3, until its agent has a title."},
      {tab_json("t", 3, pane_json("p"), leaf_json("p")), "3", AutoNameSource::Number, " its number, 3."},
      {tab_json("t", 3, pane_json("p", ",\"title\":\"Fix\"" + file), leaf_json("p"), ",\"naming\":\"number\""), "a.md",
       AutoNameSource::File, " \u201ca.md\u201d, the file it shows."},
      {tab_json("t", 3, pane_json("p", ",\"conversationId\":\"c\""), leaf_json("p"), ",\"naming\":\"number\""), "3",
       AutoNameSource::Number, " its number, 3."},
      {tab_json("t", 7, "", leaf_json("x")), "7", AutoNameSource::Number, " its number, 7."},
  };
  const std::string lead = "Name this tab yourself. Leave it empty to use the automatic name again:";
  for (const Case& c : cases) {
    auto t = tab(c.json);
    EXPECT_EQ(views::workbench::automatic_tab_name(t), (views::workbench::AutoTabName{c.text, c.source})) << c.json;
    EXPECT_EQ(views::workbench::rename_tab_description(t), lead + c.ending) << c.json;
  }
}

TEST_F(ViewTest, TheNewMenuTogglesAndASecondClickNeverLeavesOneOpen) {
  open_split();
  auto entries = [&]() -> std::vector<std::string> {
    auto m = kit::open_menu_of("workbench-popup", b.t.app());
    std::vector<std::string> out;
    if (m)
      for (const auto& i : m->read(b.t.app()).items()) out.push_back(std::string(i.label.str()));
    return out;
  };
  win().simulate_click("open-tab");
  win().draw();
  // The demo hub's default tool offers chats.
  EXPECT_EQ(entries(), (std::vector<std::string>{"New terminal", "New agent", "New chat"}));
  EXPECT_TRUE(b.model().popup_open());
  // 4 px under the button's bottom-left corner.
  const auto button = bounds("open-tab");
  const auto menu = bounds(popup_element(b.t.app()));
  EXPECT_FLOAT_EQ(menu.origin.x.value, button.origin.x.value);
  EXPECT_FLOAT_EQ(menu.origin.y.value, button.origin.y.value + button.size.height.value + 4);
  win().simulate_click("open-tab");
  win().draw();
  EXPECT_FALSE(b.model().popup_open());
  EXPECT_TRUE(entries().empty());
  // A later click opens it again.
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("open-tab");
  win().draw();
  EXPECT_TRUE(b.model().popup_open());
  // A double click leaves the menu its first click opened.
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("open-tab");
  win().draw();
  ASSERT_FALSE(b.model().popup_open());
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("open-tab", gui::MouseButton::Left, 1);
  win().draw();
  win().simulate_click("open-tab", gui::MouseButton::Left, 2);
  win().draw();
  EXPECT_TRUE(b.model().popup_open());
  // The linked-documents menu takes the slot over.
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
    me.apply_space_data(std::nullopt, {}, {}, {{"d-1", "Runbook"}}, cx);
    me.open_linked_docs_menu({}, w, cx);
  });
  EXPECT_EQ(entries(), std::vector<std::string>{"Runbook"});
}

// The slot's opening rules around the footers' account elements, the menu without chats, and the
// gap under the plus button at 150 %.
TEST_F(ViewTest, TheNewMenuAndTheSeatMenuShareOneSlot) {
  Bench::route("GET", "/api/agent-options", R"("body":{"providers":[{"tool":"claude","name":"Claude Code","available":true,"chat":null}],"defaultTool":"claude"})");
  b.open_web("t-web-2");
  win().draw();
  win().simulate_click("open-tab");
  win().draw();
  EXPECT_EQ(popup_labels(b.t.app()), (std::vector<std::string>{"New terminal", "New agent"})) << "no provider offers a chat";
  // An account element clicked while the New menu is open only closes it: no seats are fetched.
  hub().control("DELETE", "/__fixture/requests");
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  EXPECT_FALSE(b.model().popup_open());
  for (const auto& r : Bench::requests("GET")) EXPECT_NE(r.path, "/api/seats");

  // While an account switch is in flight no seat menu opens.
  Bench::route("POST", "/api/conversations/c-login/seat", R"("status":204,"empty":true)");
  hub().control("DELETE", "/__fixture/requests");
  b.t.advance_clock(std::chrono::milliseconds(600));
  b.t.app().update([&](gui::App& cx) {
    b.wb->update(cx, [&](Workbench& me, gui::Context<Workbench>& c) {
      me.start_account_switch("c-login", std::string("codex:personal"), false, win().window(), c);
      me.open_seat_menu("c-login", "p-web-agent", win().window(), c);
    });
  });
  b.settle();
  win().draw();
  EXPECT_FALSE(b.model().popup_open());
  for (const auto& r : Bench::requests("GET")) EXPECT_NE(r.path, "/api/seats");

  // And the other way round: the plus button clicked while the seat menu is open only closes it.
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("pane-footer-seat-p-web-agent");
  b.settle();
  win().draw();
  ASSERT_TRUE(b.model().popup_open());
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("open-tab");
  win().draw();
  EXPECT_FALSE(b.model().popup_open());

  // At 150 % the menu opens 6 px under the button.
  theme::set_zoom_percent(150);
  b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
  win().draw();
  b.t.advance_clock(std::chrono::milliseconds(600));
  win().simulate_click("open-tab");
  win().draw();
  const auto button = bounds("open-tab");
  const auto menu = bounds(popup_element(b.t.app()));
  theme::set_zoom_percent(100);
  EXPECT_FLOAT_EQ(menu.origin.y.value, button.origin.y.value + button.size.height.value + 6);
}

// The click that dismissed a workbench menu is recognised within 24 px on each axis at 100 %, and
// within twice that at 200 %, where everything under the pointer is twice as large.
TEST_F(ViewTest, TheDismissingClicksReachGrowsWithTheZoom) {
  open_split();
  struct Case {
    int zoom;
    float offset;
    bool repeat;
  };
  for (const Case c : {Case{100, 20, true}, Case{100, 30, false}, Case{200, 30, true}, Case{200, 50, false}}) {
    state::zoom::set(c.zoom);
    theme::set_zoom_percent(c.zoom);
    b.act([](Workbench&, gui::Window&, gui::Context<Workbench>& cx) { cx.notify(); });
    win().draw();
    b.t.advance_clock(std::chrono::milliseconds(600));
    win().simulate_click("open-tab");
    win().draw();
    ASSERT_TRUE(b.model().popup_open()) << c.zoom;
    // A press far from the menu dismisses it.
    const auto far = bounds("open-tab").origin + gui::Point<gui::Pixels>{gui::px(300), gui::px(300)};
    win().simulate_mouse_down(far, gui::MouseButton::Left);
    win().simulate_mouse_up(far, gui::MouseButton::Left);
    win().draw();
    ASSERT_FALSE(b.model().popup_open()) << c.zoom;
    const auto button = bounds("open-tab");
    const gui::Point<gui::Pixels> at{button.origin.x + gui::px(c.offset), button.origin.y + button.size.height + gui::px(c.offset)};
    win().simulate_mouse_move(at);  // away from the press that dismissed the menu
    bool repeat = false;
    b.act([&](Workbench& me, gui::Window&, gui::Context<Workbench>& cx) { repeat = me.take_repeat_click(at, cx.app()); });
    EXPECT_EQ(repeat, c.repeat) << c.zoom << "% at " << c.offset << " px";
  }
  state::zoom::set(100);
  theme::set_zoom_percent(100);
}

TEST_F(ViewTest, AskingForTheAgentOpensTheAgentMenuUnderThePlusButton) {
  b.ask = true;
  open_split();
  b.act([](Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) { me.new_tab(views::workbench::NewTabKind::Agent, w, cx); });
  win().draw();
  auto menu = kit::open_menu_of("workbench-popup", b.t.app());
  ASSERT_TRUE(menu);
  std::vector<std::string> labels;
  const kit::MenuItem* codex = nullptr;
  for (const auto& i : menu->read(b.t.app()).items()) {
    labels.push_back(std::string(i.label.str()) + (i.secondary.str().empty() ? "" : " / " + std::string(i.secondary.str())));
    if (i.label.str() == std::string_view("Codex")) codex = &i;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Start an agent with", "Claude Code / Default", "Codex"}));
  ASSERT_TRUE(codex);
  hub().control("DELETE", "/__fixture/requests");
  b.t.app().update([&](gui::App& cx) { codex->on_activate(win().window(), cx); });
  EXPECT_EQ(sent(), std::vector<std::string>{"POST /api/spaces/s-web/tabs {\"kind\":\"agent\",\"agent\":{\"seat\":\"codex\"}}"});
}

TEST_F(ViewTest, ARightClickOnAChipOpensItsMenuWithShortLabels) {
  open_split();
  win().simulate_hover("tab.t-web-1");
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_TRUE(shown("tooltip"));
  win().simulate_click("tab.t-web-1", gui::MouseButton::Right);
  auto menu = kit::open_menu_of("context-menu-tab.t-web-1", b.t.app());
  ASSERT_TRUE(menu);
  // The menu is drawn where the user clicked, not only opened.
  win().draw();
  EXPECT_TRUE(shown("menu-item-tab-menu-rename"));
  EXPECT_TRUE(shown("menu-item-tab-menu-close"));
  EXPECT_TRUE(views_test::same_color(*views_test::text_color_of(win().scene(), bounds("menu-item-tab-menu-close.label")),
                                     kit::theme(b.t.app()).danger));
  std::vector<std::string> labels;
  for (const auto& i : menu->read(b.t.app()).items()) labels.push_back(i.kind == kit::MenuItem::Kind::Separator ? "-" : std::string(i.label.str()));
  EXPECT_EQ(labels, (std::vector<std::string>{"Split right", "Split down", "-", "Rename\u2026", "Copy ID", "-", "Close"}));
  // The pointer moves on the chip, off the menu that opened where it was pressed: the chip's hint
  // would cover that menu.
  win().simulate_mouse_move(at(bounds("tab.t-web-1"), 0.1f, 0.2f));
  b.t.advance_clock(std::chrono::seconds(2));
  win().draw();
  EXPECT_FALSE(shown("tooltip"));
  // A split from the menu of another tab targets that tab's first pane.
  hub().control("DELETE", "/__fixture/requests");
  b.t.app().update([&](gui::App& cx) { menu->read(cx).items()[0].on_activate(win().window(), cx); });
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "POST /api/tabs/t-web-1/panes {\"kind\":\"shell\",\"paneId\":\"p-web-shell\",\"direction\":\"right\"}"});
  // On the shown tab it splits the focused pane, not the first one.
  hub().control("DELETE", "/__fixture/requests");
  win().draw();
  win().simulate_click("tab.t-web-3", gui::MouseButton::Right);
  auto own = kit::open_menu_of("context-menu-tab.t-web-3", b.t.app());
  ASSERT_TRUE(own);
  b.t.app().update([&](gui::App& cx) { own->read(cx).items()[1].on_activate(win().window(), cx); });
  EXPECT_EQ(sent(), std::vector<std::string>{
                        "POST /api/tabs/t-web-3/panes {\"kind\":\"shell\",\"paneId\":\"p-web-tests\",\"direction\":\"down\"}"});
}

// "Copy ID" of the tab and pane menus says "Copied" for a moment, then the menu closes.
TEST_F(ViewTest, CopyIdInTheTabAndPaneMenusShowsCopiedBeforeTheMenuCloses) {
  open_split();
  struct Case {
    const char* target;
    const char* menu;
    const char* row;
    const char* id;
  };
  for (const Case& c : {Case{"tab.t-web-1", "context-menu-tab.t-web-1", "menu-item-tab-menu-copy-id", "t-web-1"},
                        Case{"pane-header-p-web-tests", "context-menu-pane.p-web-tests", "menu-item-split-menu-copy-id", "p-web-tests"}}) {
    SCOPED_TRACE(c.target);
    win().simulate_click(c.target, gui::MouseButton::Right);
    win().draw();
    ASSERT_TRUE(shown(c.row));
    win().simulate_click(c.row);
    win().draw();
    EXPECT_EQ(b.t.platform().clipboard, c.id);
    ASSERT_TRUE(kit::open_menu_of(gui::SharedString(std::string(c.menu)), b.t.app()));
    EXPECT_EQ(views_test::text_in(win().scene(), bounds(std::string(c.row) + ".label")), "Copied");
    b.t.advance_clock(std::chrono::milliseconds(700));
    win().draw();
    EXPECT_FALSE(kit::open_menu_of(gui::SharedString(std::string(c.menu)), b.t.app()));
  }
}

TEST_F(ViewTest, AgentGlyphsOfChipsAndHeadersCarryTheirStatus) {
  open_split();
  // A one-agent tab's chip and an agent pane's header wrap their logo in the status glyph; a
  // plain shell's do not.
  EXPECT_TRUE(shown("glyph.tab.t-web-2"));
  EXPECT_FALSE(shown("glyph.tab.t-web-1"));
  EXPECT_TRUE(shown("pane-glyph-p-web-review"));
  EXPECT_FALSE(shown("pane-glyph-p-web-tests"));
}

// The chip's rename dialog: a tab named by the user offers "Restore", which sends an empty name
// and so gives the tab its automatic name back; a tab without a name of its own offers none.
TEST_F(StripTest, RestoreInTheRenameDialogSendsAnEmptyNameAndShowsOnlyForANamedTab) {
  const std::string listing = "[" +
      tab_json("t-named", 1, pane_json("a1", ",\"title\":\"Fix the login\""), leaf_json("a1"), ",\"name\":\"Mine\"") + "," +
      tab_json("t-plain", 2, pane_json("b1"), leaf_json("b1")) + "]";
  Bench::route("GET", "/api/spaces/s-web/tabs", "\"body\":" + listing, 100);
  b.open_web("t-named");
  win().draw();
  hub().control("DELETE", "/__fixture/requests");
  auto rename_from_menu = [&](const std::string& tab) {
    win().simulate_click("tab." + tab, gui::MouseButton::Right);
    win().draw();
    ASSERT_TRUE(shown("menu-item-tab-menu-rename"));
    win().simulate_click("menu-item-tab-menu-rename");
    b.settle();
    win().draw();
    ASSERT_TRUE(shown("prompt-input"));
  };
  rename_from_menu("t-named");
  EXPECT_NE(views_test::text_in(win().scene(), bounds("prompt-hint")).find("Fixthelogin"), std::string::npos) << "the automatic name it falls back to";
  ASSERT_TRUE(shown("prompt-clear"));
  Bench::route("PATCH", "/api/tabs/t-named", "\"body\":{}");
  win().simulate_click("prompt-clear");
  EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /api/tabs/t-named {\"name\":\"\"}"});
  win().draw();
  EXPECT_FALSE(shown("prompt-input")) << "a saved name closes the dialog";

  rename_from_menu("t-plain");
  EXPECT_FALSE(shown("prompt-clear"));
}
