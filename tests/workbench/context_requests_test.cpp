/*
 * Checks how something done in the context panel becomes one action for the workbench. An event
 * goes in with the space on screen, if there is one, and with the client layout. For a file the
 * action depends on whether its own space is the one shown; pages become items to open, and tab or
 * scope changes are written into the caller's layout.
 */
#include <gtest/gtest.h>

#include "views/workbench/context_requests.h"

using namespace views::workbench;
namespace e = panel_event;
namespace a = panel_action;

namespace {

TEST(ContextPanelRequests, FilesGoToTheWorkbenchOfTheirOwnSpaceOnly) {
  state::ClientLayout layout;
  const std::optional<std::string> web = "s-web";
  auto r = route_context_panel_event(e::OpenFile{"s-web", "a.md", true}, web, layout);
  EXPECT_EQ(std::get<a::OpenFile>(r).keep, true);
  r = route_context_panel_event(e::OpenFileBeside{"s-web", "c1", "a.md"}, web, layout);
  EXPECT_EQ(std::get<a::OpenFileBeside>(r).conversation, "c1");
  r = route_context_panel_event(e::OpenConversationFile{"s-web", "c1", "a.md"}, web, layout);
  EXPECT_EQ(std::get<a::OpenConversationFile>(r).path, "a.md");

  // Another space's file, whichever event: created in its own space, never in the one on screen.
  for (const ContextPanelEvent& ev : {ContextPanelEvent(e::OpenFile{"s-api", "b.md", true}),
                                      ContextPanelEvent(e::OpenFileBeside{"s-api", std::nullopt, "b.md"}),
                                      ContextPanelEvent(e::OpenConversationFile{"s-api", std::nullopt, "b.md"})}) {
    // The empty value means that no space is on screen; the file still goes to the space its event
    // names.
    for (const auto& shown : {web, std::optional<std::string>()}) {
      auto c = std::get<a::CreateSpaceFile>(route_context_panel_event(ev, shown, layout));
      EXPECT_EQ(c.space, "s-api");
      EXPECT_EQ(c.path, "b.md");
    }
  }
}

TEST(ContextPanelRequests, PagesAndLayoutValues) {
  state::ClientLayout layout;
  // Passes no shown space, so pages must not depend on one. std::get throws for another kind of
  // action, so the kind is checked too.
  auto page = [&](ContextPanelEvent ev) { return std::get<a::OpenItem>(route_context_panel_event(ev, std::nullopt, layout)).page; };
  EXPECT_EQ(page(e::OpenPullRequest{"s-web", 7}), state::SavedPage(state::saved::PullRequest{"s-web", 7}));
  EXPECT_EQ(page(e::OpenIssue{"i-1"}), state::SavedPage(state::saved::Issue{"i-1"}));
  EXPECT_EQ(page(e::OpenDocument{"d-1"}), state::SavedPage(state::saved::Document{"d-1"}));
  EXPECT_EQ(page(e::OpenSpace{"s-api"}), state::SavedPage(state::saved::Space{"s-api", std::nullopt, std::nullopt}));

  EXPECT_TRUE(std::holds_alternative<a::WriteLayout>(route_context_panel_event(e::TabChanged{true}, std::nullopt, layout)));
  EXPECT_EQ(layout.agent_panel_tab, "codebase");
  route_context_panel_event(e::TabChanged{false}, std::nullopt, layout);
  EXPECT_EQ(layout.agent_panel_tab, "library");
  const char* texts[] = {"agent", "worktree", "space", "workspace"};
  for (int i = 0; i < 4; ++i) {
    // The cast ties 0 to 3 to the order of the texts, so reordering the enumerators breaks this
    // loop.
    route_context_panel_event(e::ScopeChanged{static_cast<LibraryScope>(i)}, std::nullopt, layout);
    EXPECT_EQ(layout.library_scope, texts[i]);
  }
}

}  // namespace
