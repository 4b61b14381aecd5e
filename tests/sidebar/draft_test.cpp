// The draft offer of a space row: keeping the folder, or opening the space it already is.
#include <gtest/gtest.h>

#include "tree_support.h"

using namespace sidebar;
using namespace tree_test;

namespace {

class Draft : public TreeTest {
 protected:
  void use_draft(std::optional<std::string> existing) {
    auto d = space("d", "scratch", {tab("t", "d", 1, "x")});
    d.draft = api::DraftInfo{false, std::move(existing)};
    api::SpaceListing l;
    l.ungrouped = {d};
    use_listing(l);
  }
};

TEST_F(Draft, KeepOpensTheSpaceTheHubAnswersWithAndLeavesTheRowAsItIs) {
  show();
  route(R"({"method": "POST", "path": "/api/spaces/d/keep", "body": {"id": "s-kept"}})");
  use_draft(std::nullopt);
  EXPECT_EQ(text("draft-offer-d"), "Keep");
  events.clear();
  window->simulate_click("draft-offer-d");
  t.run_until_parked();
  std::vector<std::string> opened;
  bool changed = false;
  for (const auto& e : events) {
    if (const auto* o = std::get_if<OpenSpace>(&e)) opened.push_back(o->space_id);
    changed |= std::holds_alternative<DataChanged>(e);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"s-kept"});  // not the row's own open
  EXPECT_TRUE(changed);
  EXPECT_FALSE(read().folded.count("space.d"));  // the row did not fold either
}

TEST_F(Draft, AFailedAdoptSaysNotOpenedAndKeepsTheDraftSettled) {
  show();
  route(R"({"method": "POST", "path": "/api/spaces/d/draft/adopt", "status": 409, "body": {"error": "already open"}})");
  use_draft(std::string(""));
  EXPECT_EQ(text("draft-offer-d"), no_spaces("Open existing"));
  events.clear();
  window->simulate_click("draft-offer-d");
  t.run_until_parked();
  auto n = notices();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().rfind("Not opened", 0), 0u) << n.back();
  for (const auto& e : events) EXPECT_FALSE(std::holds_alternative<OpenSpace>(e));
  EXPECT_TRUE(read().draft_space_ids.count("d"));
}

}  // namespace
