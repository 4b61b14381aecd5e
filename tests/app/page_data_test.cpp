// The values pages take from the sidebar's data, and the layout the root keeps from it.
#include <gtest/gtest.h>

#include <cmath>

#include "state/app/reactions.h"
#include "state/app/page_data.h"

TEST(PageData, ScopeLabels) {
  std::vector<api::WorkspaceSummary> workspaces(2);
  workspaces[0].id = "w1";
  workspaces[0].name = "One";
  workspaces[1].id = "w2";
  workspaces[1].name = "Two";
  auto names = page_data::workspace_choices(workspaces);
  // The flag wins over the id: w1 is a known workspace named One, yet its name is not returned.
  EXPECT_EQ(page_data::scope_label(true, std::string("w1"), names), "All workspaces");
  EXPECT_EQ(page_data::scope_label(false, std::string("w2"), names), "Two");

}

TEST(AppReactions, WorkbenchDetailsFromTheLayout) {
  state::ClientLayout layout;
  // A stored 1000 is cut to 560 and 300 passes unchanged; a missing width and NaN both give 264.
  // Comparisons with NaN are false, so a plain range check could let it through.
  for (auto [stored, want] : {std::pair<std::optional<float>, float>{1000.f, 560.f}, {std::nullopt, 264.f},
                              {std::nanf(""), 264.f}, {300.f, 300.f}}) {
    layout.details_width = stored;
    EXPECT_EQ(app_reactions::workbench_details(layout).width, want);
  }
}
