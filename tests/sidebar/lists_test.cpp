// The agents' one-line summary, the origin of a heavy command and the flattened space lists.
#include <gtest/gtest.h>

#include "tree_support.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/tree_lists.h"

using namespace sidebar;
using namespace tree_test;

namespace {

// The arguments are the agents that need the user, those working and those idle, and the text
// keeps that order. The verb follows the first count: "1 needs you" but "2 need you". Three zeros
// give an empty text, with no separators left over.
TEST(AgentsSummary, PartsOnlyForCountsAboveZero) {
  EXPECT_EQ(agents_summary_text(0, 0, 0), "");
  EXPECT_EQ(agents_summary_text(1, 1, 2), "1 needs you \u00b7 1 working \u00b7 2 idle");
  EXPECT_EQ(agents_summary_text(2, 0, 0), "2 need you");
  EXPECT_EQ(agents_summary_text(0, 3, 0), "3 working");
}

class Lists : public TreeTest {};

TEST_F(Lists, ACommandsOriginIsItsConversationAndThatConversationsSpace) {
  show();
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) {
    // This conversation has both a title and a tab label, so the result shows that the label wins.
    api::ConversationSummary tabbed;
    tabbed.id = "c1";
    tabbed.space_id = "s-web";
    tabbed.title = "the title";
    tabbed.tab = api::ConversationTab{"t", 1, "tab label", api::LabelSource::Name, 0};
    api::ConversationSummary lost;
    // With no tab the title is used, and a space id that the listing does not hold leaves the
    // space part empty instead of showing the id.
    lost.id = "c2";
    lost.space_id = "gone";
    lost.title = "elsewhere";
    s.conversations = {tabbed, lost};
  });
  auto origin = [&](std::optional<std::string> id) {
    api::HeavyCommand h;
    h.conversation_id = std::move(id);
    return conversation_origin(read(), h);
  };
  EXPECT_EQ(origin("c1"), (CommandOrigin{std::string("tab label"), std::string("web")}));
  EXPECT_EQ(origin("c2"), (CommandOrigin{std::string("elsewhere"), std::nullopt}));
  EXPECT_EQ(origin("c-none"), CommandOrigin{});
  EXPECT_EQ(origin(std::nullopt), CommandOrigin{});
}

TEST_F(Lists, WorkspaceSpacesListTheDocumentsSpaceThenTheTreeInOrder) {
  show();
  api::SpaceListing l;
  auto first = space("a", "first");
  first.children = {space("a1", "child", {}, api::SpaceKind::Worktree)};
  l.groups = {group("g", "G", {first, space("b", "second")})};
  l.ungrouped = {space("brain", "b", {}, api::SpaceKind::Brain), space("f", "folder"), space("brain2", "b2", {}, api::SpaceKind::Brain)};
  // Writes the first list as "id:depth" words, so that one string checks both order and nesting.
  // Only w1 is given a name.
  auto entries = [&](const api::SpaceListing& listing) {
    auto lists = collect_workspace_spaces(read(), {{"w1", "One"}}, {{"w1", &listing}, {"w-x", &listing}});
    EXPECT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].name, "One");
    EXPECT_EQ(lists[1].name, "w-x");  // no name known: the id
    std::string out;
    for (const auto& e : lists[0].entries) out += e.id + ":" + std::to_string(e.depth) + " ";
    return out;
  };
  // Without a saved order the groups come before the ungrouped spaces. Only the first Brain space
  // is listed, so brain2 is absent.
  EXPECT_EQ(entries(l), "brain:0 a:0 a1:1 b:0 f:0 ");
  // The id "nothing" matches no space or group and is skipped; f now precedes the spaces of g.
  l.order = {"brain", "nothing", "f", "g"};
  EXPECT_EQ(entries(l), "brain:0 f:0 a:0 a1:1 b:0 ");

  std::vector<std::pair<std::string, std::string>> pairs;
  // A Brain space is left out together with its children, so x1 does not appear either.
  auto brain = space("x", "brain", {}, api::SpaceKind::Brain);
  brain.children = {space("x1", "under the brain")};
  collect_space_pairs({first, brain}, pairs);
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"a", "first"}, {"a1", "child"}}));
}

}  // namespace
