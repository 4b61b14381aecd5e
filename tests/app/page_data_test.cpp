// The values pages take from the sidebar's data, and the layout the root keeps from it.
#include <gtest/gtest.h>

#include <cmath>

#include "state/app/reactions.h"
#include "state/app/page_data.h"

TEST(PageData, ScopesAndLabels) {
  std::vector<api::WorkspaceSummary> workspaces(2);
  workspaces[0].id = "w1";
  workspaces[0].name = "One";
  workspaces[1].id = "w2";
  workspaces[1].name = "Two";
  auto names = page_data::workspace_choices(workspaces);
  EXPECT_EQ(page_data::scope_label(true, std::string("w1"), names), "All workspaces");
  EXPECT_EQ(page_data::scope_label(false, std::string("w2"), names), "Two");

  api::SpaceListing a, b;
  std::vector<page_data::ListingRef> listings = {{"w1", &a}, {"w2", &b}};
  auto general = page_data::workspace_choices_for_page(true, std::nullopt, nullptr, listings, names);
  ASSERT_EQ(general.size(), 2u);
  EXPECT_EQ(general[1].name, "Two");
  EXPECT_EQ(general[1].listing, &b);
  // One workspace: its listing only once it has loaded; none without a workspace.
  EXPECT_TRUE(page_data::workspace_choices_for_page(false, std::string("w1"), nullptr, listings, names).empty());
  EXPECT_TRUE(page_data::workspace_choices_for_page(false, std::nullopt, &a, listings, names).empty());
  auto one = page_data::workspace_choices_for_page(false, std::string("w1"), &a, listings, names);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "One");
}

TEST(PageData, FoldersAndDashboardConversation) {
  std::vector<api::SpaceSummary> spaces(2);
  spaces[0].path = "/p/a";
  spaces[0].children.resize(1);
  spaces[0].children[0].path = "/p/a-wt";
  spaces[1].path = "/p/b";
  EXPECT_EQ(page_data::space_folders(spaces), (std::vector<std::string>{"/p/a", "/p/a-wt", "/p/b"}));

  std::vector<api::ConversationSummary> conversations(2);
  conversations[0].id = "c1";
  conversations[1].id = "c2";
  conversations[1].archived = true;
  EXPECT_TRUE(page_data::dashboard_conversation_present(std::string("c1"), conversations));
  EXPECT_FALSE(page_data::dashboard_conversation_present(std::string("c2"), conversations));
  EXPECT_FALSE(page_data::dashboard_conversation_present(std::string("c3"), conversations));
  EXPECT_FALSE(page_data::dashboard_conversation_present(std::nullopt, conversations));
}

TEST(AppReactions, WorkbenchDetailsFromTheLayout) {
  state::ClientLayout layout;
  for (auto [stored, want] : {std::pair<std::optional<float>, float>{1000.f, 560.f}, {std::nullopt, 264.f},
                              {std::nanf(""), 264.f}, {300.f, 300.f}}) {
    layout.details_width = stored;
    EXPECT_EQ(app_reactions::workbench_details(layout).width, want);
  }
}
