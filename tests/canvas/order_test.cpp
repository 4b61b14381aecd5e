#include <gtest/gtest.h>

#include "state/canvas/agent_order.h"
#include "state/canvas/agent_tree.h"

using namespace agent_order;
using B = AgentBucket;

namespace {

AgentOrderItem item(std::string id, B bucket, std::int64_t time = 0, std::optional<std::string> creator = std::nullopt) {
  return {std::move(id), std::move(creator), time, bucket};
}

// "id@depth" per row, for reading.
std::vector<std::string> shown(const std::vector<AgentOrderRow>& rows, const std::vector<AgentOrderItem>& items) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(items[r.index].id + "@" + std::to_string(r.depth));
  return out;
}

}  // namespace

TEST(AgentOrder, CreatorsAndCycles) {
  EXPECT_TRUE(order(std::vector<AgentOrderItem>{}, {{"x", B::Idle}}, false).empty());
  EXPECT_TRUE(remembered_order({}, std::vector<AgentOrderItem>{}).empty());
  std::vector<AgentOrderItem> items{item("self", B::Idle, 5, "self"), item("orphan", B::Idle, 4, "gone"), item("a", B::Idle, 3, "b"),
                                    item("b", B::Idle, 2, "a"), item("c", B::Idle, 1, "a")};
  auto rows = order(items, {}, false);
  EXPECT_EQ(shown(rows, items), (std::vector<std::string>{"self@0", "orphan@0", "a@0", "c@1", "b@0"}));
  // A creator in the same bucket, an unlisted one or the item itself is no link to another bucket.
  for (const auto& r : rows) EXPECT_FALSE(r.creator_elsewhere);
}

TEST(AgentOrder, NestingAcrossBuckets) {
  std::vector<AgentOrderItem> items{item("boss", B::NeedsYou, 1), item("kid", B::Idle, 2, "boss"), item("kid2", B::Working, 3, "boss")};
  auto off = order(items, {}, false);
  EXPECT_EQ(shown(off, items), (std::vector<std::string>{"boss@0", "kid2@0", "kid@0"}));
  EXPECT_EQ(off[2].creator_elsewhere, 0u);
  auto on = order(items, {}, true);
  EXPECT_EQ(shown(on, items), (std::vector<std::string>{"boss@0", "kid2@1", "kid@1"}));  // children ordered by bucket
  EXPECT_FALSE(on[1].creator_elsewhere);
}

TEST(AgentOrder, NewcomersAndRememberedPlaces) {
  std::vector<AgentOrderItem> items{item("n1", B::NeedsYou, 10), item("n2", B::NeedsYou, 5), item("w1", B::Working, 10),
                                    item("w2", B::Working, 20), item("w3", B::Working, 20), item("shell", B::Working, 0)};
  auto rows = order(items, {}, false);
  // Needs-you from the oldest, others from the newest; equal times keep input order; a shell (0) goes last.
  EXPECT_EQ(shown(rows, items), (std::vector<std::string>{"n2@0", "n1@0", "w2@0", "w3@0", "w1@0", "shell@0"}));
  auto memory = remembered_order(rows, items);
  EXPECT_EQ(order(items, memory, false), rows);

  items.push_back(item("w-new", B::Working, 1));
  items.push_back(item("n-new", B::NeedsYou, 1));
  items[2].time = 99;  // a change of time does not move a remembered agent
  auto next = order(items, memory, false);
  EXPECT_EQ(shown(next, items),
            (std::vector<std::string>{"n2@0", "n1@0", "n-new@0", "w-new@0", "w2@0", "w3@0", "w1@0", "shell@0"}));
}

// Thousands of agents, each but the first created by another: every one is found under its
// creator, the remembered order brings the same rows back from inputs in another order, and an id
// listed twice is found at its later place.
TEST(AgentOrder, ManyAgentsNestUnderTheirCreatorsAndKeepTheirPlaces) {
  const std::size_t n = 3000;
  std::vector<AgentOrderItem> items;
  for (std::size_t i = 0; i < n; ++i)
    items.push_back(item("agent-" + std::to_string(i), B::Working, static_cast<std::int64_t>(i),
                         i ? std::optional<std::string>("agent-" + std::to_string((i - 1) / 3)) : std::nullopt));
  auto rows = order(items, {}, false);
  ASSERT_EQ(rows.size(), n);
  std::vector<std::size_t> path;  // the open rows' items, outermost first
  for (const auto& r : rows) {
    ASSERT_LE(r.depth, path.size());
    path.resize(r.depth);
    if (r.index == 0) EXPECT_EQ(r.depth, 0u);
    else ASSERT_EQ(path.back(), (r.index - 1) / 3) << items[r.index].id;
    path.push_back(r.index);
  }
  const auto memory = remembered_order(rows, items);
  ASSERT_EQ(memory.size(), n);
  std::vector<AgentOrderItem> shuffled(items.rbegin(), items.rend());
  for (auto& i : shuffled) i.time = 0;  // remembered places win over times
  EXPECT_EQ(shown(order(shuffled, memory, false), shuffled), shown(rows, items));

  std::vector<AgentOrderItem> twice{item("boss", B::Working, 3), item("kid", B::Working, 2, "boss"), item("boss", B::Working, 1)};
  EXPECT_EQ(shown(order(twice, {}, false), twice), (std::vector<std::string>{"boss@0", "boss@0", "kid@1"}));
}

TEST(AgentOrder, NestByDepth) {
  std::vector<AgentOrderItem> items{item("a", B::Idle), item("b", B::Idle), item("c", B::Idle)};
  std::vector<AgentOrderRow> rows{{std::nullopt, 0, 0, B::Idle}, {std::nullopt, 1, 2, B::Idle}, {std::nullopt, 2, 0, B::Idle}};
  auto same = nest_by_depth(rows, [](std::size_t, std::size_t) { return 0; });
  EXPECT_EQ(same, rows);
  auto reversed = nest_by_depth(rows, [](std::size_t a, std::size_t b) { return a > b ? -1 : a < b ? 1 : 0; });
  EXPECT_EQ(shown(reversed, items), (std::vector<std::string>{"c@0", "a@0", "b@2"}));  // b stays under a

  // A column sort reorders within a state only: each level keeps needs you, working, idle in
  // that order, or the listing's state groups would break into pieces.
  std::vector<AgentOrderItem> mixed{item("idle", B::Idle), item("waits", B::NeedsYou), item("child-idle", B::Idle),
                                    item("child-works", B::Working)};
  std::vector<AgentOrderRow> by_state{{std::nullopt, 0, 0, B::Idle},
                                      {std::nullopt, 1, 0, B::NeedsYou},
                                      {std::nullopt, 2, 1, B::Idle},
                                      {std::nullopt, 3, 1, B::Working}};
  auto ascending = nest_by_depth(by_state, [](std::size_t a, std::size_t b) { return a < b ? -1 : a > b ? 1 : 0; });
  EXPECT_EQ(shown(ascending, mixed), (std::vector<std::string>{"waits@0", "child-works@1", "child-idle@1", "idle@0"}));
}

TEST(AgentTree, GroupsLabelsAndFolders) {
  using agent_tree::AgentTreeNode;
  // Agents: A (sub), B (root), C (sub), D created by B in another group's space, E in no group.
  std::vector<std::string> spaces{"sub", "root", "sub", "other", "nowhere"};
  std::vector<AgentOrderRow> rows{{std::nullopt, 0, 0, B::Idle}, {std::nullopt, 1, 0, B::Idle}, {std::nullopt, 3, 1, B::Idle},
                                  {std::nullopt, 2, 0, B::Idle}, {std::nullopt, 4, 0, B::Idle}};
  std::vector<agent_tree::AgentTreeGroup> groups{{"root", {{"root", "Root"}, {"sub", "Sub"}, {"lone", "Lone"}}},
                                                 {"other", {{"other", "Other"}, {"sub", "Sub again"}}}};
  auto sections = agent_tree::build(rows, groups, spaces);
  ASSERT_EQ(sections.size(), 1u);  // the second group gets nothing: "sub" went to the first
  const auto& nodes = sections[0].nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].kind, AgentTreeNode::Kind::Folder);
  EXPECT_EQ(nodes[0].label, "Sub");
  ASSERT_EQ(nodes[0].children.size(), 2u);
  EXPECT_EQ(nodes[0].children[1].index, 2u);
  EXPECT_EQ(nodes[1].index, 1u);
  EXPECT_FALSE(nodes[1].label);  // the group's own space needs no label
  ASSERT_EQ(nodes[1].children.size(), 1u);
  EXPECT_EQ(nodes[1].children[0].index, 3u);  // D stays under its creator

  // A single agent of a sub-space is labelled, not foldered.
  auto one = agent_tree::build({{std::nullopt, 0, 0, B::Idle}}, groups, {"sub"});
  ASSERT_EQ(one[0].nodes.size(), 1u);
  EXPECT_EQ(one[0].nodes[0].label, "Sub");
  EXPECT_TRUE(agent_tree::build(rows, {}, spaces).empty());
}
