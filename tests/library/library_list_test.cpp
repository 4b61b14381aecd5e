/*
 * Checks how library items are sorted into titled groups and how the labels, ids, hover texts and
 * path owners of items are derived. The items are built in memory and handed straight to the
 * functions, with no window or hub involved. Group results are first flattened to short strings,
 * so that one comparison covers order, wording and size together.
 */
#include <gtest/gtest.h>

#include "state/library/list.h"

namespace {

using namespace library;

api::LibraryItem item(std::string kind, std::string key, std::optional<std::string> url = {},
                      std::optional<std::string> conversation = {}, std::optional<std::string> path = {}) {
  api::LibraryItem i;
  i.kind = std::move(kind);
  i.key = std::move(key);
  // The title is derived from the key but differs from it, so a check can tell which of the two a
  // function used.
  i.title = "Title " + i.key;
  i.url = std::move(url);
  i.conversation_id = std::move(conversation);
  i.path = std::move(path);
  return i;
}

// Turns each group into "title:count", for example "Commits:2".
std::vector<std::string> titles(const std::vector<LibraryGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.title + ":" + std::to_string(g.items.size()));
  return out;
}

TEST(LibraryGroups, TableOrderAndForgeTitles) {
  const std::vector<std::pair<std::string, std::string>> kinds{{"Commits", "commit"}, {"Pulls", "pull-request"}, {"Links", "link"}};
  const auto gh = item("pull-request", "1", "https://github.com/a/b/pull/1");
  const auto gl = item("pull-request", "2", "https://gitlab.example.com/a/b/-/merge_requests/2");
  const auto bare = item("pull-request", "3");
  // The link comes first here yet its group is expected last: the order of groups follows the
  // table, not the items.
  std::vector<api::LibraryItem> items{item("link", "l"), bare, item("commit", "c1"), item("unknown", "x"), item("commit", "c2")};
  EXPECT_EQ(titles(group_by_kind(kinds, items, api::AppMode::Dev)),
            (std::vector<std::string>{"Commits:2", "Pull requests:1", "Links:1"}))
      << "a kind outside the table is in no group";
  EXPECT_EQ(titles(group_by_kind(kinds, {gl}, api::AppMode::Dev)), (std::vector<std::string>{"Merge requests:1"}));
  EXPECT_EQ(titles(group_by_kind(kinds, {gh, gl}, api::AppMode::Dev)), (std::vector<std::string>{"Pull & merge requests:2"}));
  EXPECT_EQ(titles(group_by_kind(kinds, {gh, gl}, api::AppMode::Studio)), (std::vector<std::string>{"Updates to review:2"}));
  EXPECT_TRUE(group_by_kind(kinds, {}, api::AppMode::Dev).empty());
}

TEST(LibraryAgents, LabelsIdsAndOwners) {
  const Names names{{"c1", "Fix login"}};
  const Names places{{"c1", "web"}, {"c2", "api"}};
  // c1 has a name and a place, c2 only a place, c3 neither; an item without a conversation gets no
  // label at all.
  EXPECT_EQ(agent_label(item("link", "a", {}, "c1"), names, places), "Fix login in web");
  EXPECT_EQ(agent_label(item("link", "a", {}, "c2"), names, places), "an agent in api");
  EXPECT_EQ(agent_label(item("link", "a", {}, "c3"), names, places), "an agent");
  EXPECT_EQ(agent_label(item("link", "a"), names, places), std::nullopt);

  const auto a = item("image", "k", {}, "c1", "/w/a.png");
  EXPECT_EQ(item_id(a), "library-c1-image-k");
  // Without a conversation its part of the id stays empty, which leaves two hyphens in a row.
  EXPECT_EQ(item_id(item("link", "k")), "library--link-k");
  EXPECT_EQ(hover_text(a), "/w/a.png");
  EXPECT_EQ(hover_text(item("link", "k", "https://x")), "https://x");
  EXPECT_EQ(hover_text(item("link", "k")), "Title k");
  // Two items share /w/a.png and the later one, from c2, takes it. /w/b.png has no conversation,
  // so it gets no entry.
  const auto owners = path_owners({a, item("image", "k2", {}, "c2", "/w/a.png"), item("image", "k3", {}, std::nullopt, "/w/b.png")});
  EXPECT_EQ(owners, (std::map<std::string, std::string>{{"/w/a.png", "c2"}}));

  std::set<std::string> closed{"commit"};
  toggle_key(closed, "link");
  toggle_key(closed, "link");
  EXPECT_EQ(closed, (std::set<std::string>{"commit"}));
  EXPECT_EQ(scope_label(LibraryScope::Worktree), "This worktree");
}

}  // namespace
