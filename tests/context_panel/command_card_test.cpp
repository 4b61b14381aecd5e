// The product command card of the last action: the target's name looked up once, the sentence,
// and the quote whose fold is kept in details.json.
#include "panel_fixture.h"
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
