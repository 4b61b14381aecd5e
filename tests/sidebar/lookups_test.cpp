// Finding the connection's host in the registry, and space-list entries.
#include <gtest/gtest.h>

#include "remote/connection.h"
#include "views/sidebar/lookups.h"

namespace {

// Fills the three fields that the cases below look up or compare; whatever else a host holds keeps
// its default.
corvex::remote::Host host(std::string id, std::vector<std::string> urls, std::string name) {
  corvex::remote::Host h;
  h.id = std::move(id);
  h.urls = std::move(urls);
  h.name = std::move(name);
  return h;
}

TEST(HostLookup, FindsTheFirstHostWithTheSameKey) {
  // The order matters: two hosts share the id "a", so a search that kept the last match would give
  // "second". The third has no id and is found by its url, the fourth has neither.
  std::vector<corvex::remote::Host> list = {host("a", {}, "first"), host("a", {}, "second"), host("", {"http://b"}, "by url"),
                                            host("", {}, "keyless")};
  struct Case {
    const char* name;
    corvex::remote::Host wanted;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"same id twice", host("a", {"http://x"}, ""), "first"},
      {"empty id: the first url", host("", {"http://b", "http://c"}, ""), "by url"},
      {"neither: the empty key", host("", {}, ""), "keyless"},
      {"unknown", host("z", {}, ""), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = hosts::find_by_id(list, c.wanted);
    // Names are compared because the two "a" hosts have equal ids, so an id could not tell which
    // of them was returned.
    EXPECT_EQ(h ? std::optional(h->name) : std::nullopt, c.found);
  }
}

TEST(SpaceEntries, TheBrainIsDocumentsAndWorktreesNameNoRepository) {
  corvex::remote::Host h = host("x", {"http://127.0.0.1:9"}, "x");
  sidebar::Sidebar sb(api::ApiClient(corvex::remote::Connection::create(h)), std::string("w"), std::nullopt);
  sb.pictures["s-1"] = sidebar::Picture{"icon.png", api::Image{"image/png", "x"}};
  api::SpaceSummary brain, wt, folder;
  brain.id = "s-b", brain.name = "notes", brain.kind = api::SpaceKind::Brain;
  // The worktree and the folder carry the same repository name, so the missing repository on the
  // worktree's entry comes from its kind, not from absent git data.
  wt.id = "s-w", wt.kind = api::SpaceKind::Worktree, wt.git = api::GitInfo{}, wt.git->repo_name = "web";
  folder.id = "s-1", folder.name = "web", folder.git = api::GitInfo{}, folder.git->repo_name = "web";
  std::vector<sidebar::SpaceEntry> out;
  sidebar::push_space_entry(sb, brain, 0, out);
  sidebar::push_space_entry(sb, wt, 1, out);
  sidebar::push_space_entry(sb, folder, 2, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].label, "Documents");
  EXPECT_EQ(out[1].repository, std::nullopt);
  EXPECT_EQ(out[1].depth, 1u);
  EXPECT_EQ(out[2].repository, "web");
  // Compares addresses: the entry points at the picture stored in the sidebar's map, so the
  // sidebar has to outlive the entries.
  EXPECT_EQ(out[2].picture, &sb.pictures["s-1"]);
  EXPECT_EQ(out[0].picture, nullptr);
}

}  // namespace
