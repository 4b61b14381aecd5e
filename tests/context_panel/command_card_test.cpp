// The product command card of the last action: the target's name looked up once, the sentence,
// and the quote whose fold is kept in details.json.
#include <cmath>

#include "panel_fixture.h"
#include "views/ui/common.h"
#include "state/context_panel/details_prefs.h"

namespace {

using ctx_test::PanelFixture;

context_panel::PaneContext sending(std::string command) {
  auto p = ctx_test::rate_pane();
  p.last_action = "Bash: " + command;
  return p;
}

TEST(CommandCard, NamesTheTargetOnceItIsLookedUp) {
  PanelFixture p({.details_mode = true});
  p.focus(sending("corvex send t-web-2 Looks good to me"));
  ASSERT_TRUE(p.shows("corvex-card"));
  ASSERT_TRUE(p.settle([&] {
    auto it = p.me().tab_lookups.find("t-web-2");
    return it != p.me().tab_lookups.end() && !it->second.pending;
  }));
  p.settle();
  EXPECT_NE(p.text_of("corvex-sentence").find("Fixtheloginredirect"), std::string::npos) << p.text_of("corvex-sentence");
  EXPECT_EQ(p.requests("/api/tabs/").size(), 1u);  // redraws ask no more
  // "Show command" opens the last action's own dialog with the whole command.
  p.f->w->simulate_click("last-action-show-command");
  p.f->redraw();
  EXPECT_TRUE(p.shows("last-action-full"));
  EXPECT_NE(p.text_of("last-action-full").find("corvexsendt-web-2"), std::string::npos) << p.text_of("last-action-full");
  p.f->w->simulate_click("last-action-close");
  p.f->redraw();
  EXPECT_FALSE(p.shows("last-action-full"));
  // The quote starts folded; a click unfolds it and is written at once.
  EXPECT_TRUE(p.shows("corvex-quote"));
  EXPECT_FALSE(p.shows("corvex-quote-text"));
  p.f->w->simulate_click("corvex-quote");
  p.f->redraw();
  EXPECT_TRUE(p.shows("corvex-quote-text"));
  EXPECT_TRUE(details_prefs::load(details_prefs::path()).quote_open);
}

// While the target tab is being looked up its name is a loading bar, 64 px beside the wire and
// 80 px in the sentence; the answer puts the tab's label in both places.
TEST(CommandCard, APendingTargetIsALoadingBarUntilItsNameComes) {
  PanelFixture p({.details_mode = true});
  ctx_test::hub().add_route(R"({"method":"GET","path":"/api/tabs/t-web-2","delayMs":400,"times":1,"body":)"
                            R"({"kind":"agent","paneId":"p-web-agent","tab":{"id":"t-web-2","label":"Fix the login redirect","labelSource":"agent",)"
                            R"("layout":{"kind":"pane","paneId":"p-web-agent"},"number":2,"panes":[{"conversationId":"c-login","id":"p-web-agent",)"
                            R"("label":"Fix the login redirect","mode":"terminal","number":1,"tool":"claude"}],"spaceId":"s-web"}}})");
  p.focus_only(sending("corvex send t-web-2 Looks good to me"));
  p.f->w->window().refresh();
  p.f->w->draw();  // the draw after the lookup went out, before its answer
  ASSERT_TRUE(p.shows("corvex-card"));
  const auto bars = [&](std::string_view id, float width) {
    const auto area = p.f->bounds(id);
    int n = 0;
    for (const auto& q : p.f->w->scene().quads())
      if (views_test::same_color(q.background.solid, ui::pal().control) && std::abs(q.bounds.size.width - width) < 0.5f &&
          std::abs(q.bounds.size.height - 10) < 0.5f && q.bounds.origin.y >= area.origin.y.value &&
          q.bounds.origin.y < (area.origin.y + area.size.height).value)
        ++n;
    return n;
  };
  EXPECT_EQ(bars("corvex-illustration", 64), 1);
  EXPECT_EQ(bars("corvex-sentence", 80), 1);
  EXPECT_EQ(p.text_of("corvex-card").find("anagent"), std::string::npos);
  ASSERT_TRUE(p.settle([&] { return p.text_of("corvex-sentence").find("Fixtheloginredirect") != std::string::npos; }));
  EXPECT_NE(p.text_of("corvex-illustration").find("Fixthelogin"), std::string::npos);
  EXPECT_EQ(bars("corvex-illustration", 64), 0);
  EXPECT_EQ(bars("corvex-sentence", 80), 0);
}

TEST(CommandCard, AShellVariableIsNeverLookedUpAndOtherActionsHaveNoCard) {
  PanelFixture p({.details_mode = true});
  p.focus(sending("corvex send $TARGET hi"));
  p.settle();
  EXPECT_TRUE(p.requests("/api/tabs/").empty());
  EXPECT_NE(p.text().find("anagent"), std::string::npos);
  p.focus(sending("npm test"));
  EXPECT_FALSE(p.shows("corvex-card"));
  EXPECT_FALSE(p.shows("last-action-show-command"));
  EXPECT_NE(p.text_of("last-action").find("Bashnpmtest"), std::string::npos);
}

TEST(CommandCard, TheNewTabChipsFitTheIllustrationRow) {
  PanelFixture p({.details_mode = true});
  for (auto [command, chip] : {std::pair{"corvex tab new --from pane-1 --agent Fix the tests", "corvex-new-agent"},
                               std::pair{"corvex tab new --from pane-1 htop", "corvex-new-terminal"}}) {
    p.focus(sending(command));
    p.settle();
    ASSERT_TRUE(p.shows(chip)) << chip;
    EXPECT_LE(p.f->bounds(chip).size.height.value, p.f->bounds("corvex-illustration").size.height.value + 0.5f) << chip;
  }
}


// A new agent started in the pane's own space is placed there by name; one started in another
// space is not named after the pane's.
TEST(CommandCard, ANewAgentInThePanesSpaceNamesIt) {
  PanelFixture p({.details_mode = true});
  p.focus(sending(R"(curl -X POST http://127.0.0.1:7777/api/spaces/s-api/tabs -d '{"kind":"agent"}')"));
  p.settle();
  ASSERT_TRUE(p.shows("corvex-new-agent"));
  EXPECT_NE(p.text_of("corvex-sentence").find("isstartinganewagentinapi"), std::string::npos) << p.text_of("corvex-sentence");
  p.focus(sending(R"(curl -X POST http://127.0.0.1:7777/api/spaces/s-web/tabs -d '{"kind":"agent"}')"));
  p.settle();
  ASSERT_TRUE(p.shows("corvex-new-agent"));
  EXPECT_EQ(p.text_of("corvex-sentence").find("inapi"), std::string::npos) << p.text_of("corvex-sentence");
}

// The page panel draws no command card: only the details panel asks the hub for the names.
TEST(CommandCard, OnlyTheDetailsPanelLooksNamesUp) {
  PanelFixture p;
  p.focus(sending("corvex send t-web-2 Looks good to me"));
  p.settle();
  EXPECT_TRUE(p.me().tab_lookups.empty());
  EXPECT_TRUE(p.requests("/api/tabs/").empty());
}

// An issue command names the issue by its identifier: the card finds its id and shows its title.
TEST(CommandCard, AnIssueNamedByItsIdentifierShowsItsTitle) {
  PanelFixture p({.details_mode = true});
  p.focus(sending("corvex issues comment demo-1 Fixed on main"));
  ASSERT_TRUE(p.shows("corvex-card"));
  ASSERT_TRUE(p.settle([&] {
    auto it = p.me().issue_lookups.find("DEMO-1");
    return it != p.me().issue_lookups.end() && !it->second.pending;
  }));
  p.settle();
  EXPECT_NE(p.text_of("corvex-sentence").find("Loginredirectsbacktothesign-inpage"), std::string::npos)
      << p.text_of("corvex-sentence");
  EXPECT_EQ(p.requests("/api/issues/i-1").size(), 1u);
  EXPECT_TRUE(p.requests("/api/issues/DEMO-1").empty());
}

}  // namespace
