// The library's scopes, matching, row texts, groups, image keys and conversation titles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/library/library.h"

namespace {

using api::LibraryItem;
using library::LibraryScope;

// Key and title are the same text, so the tests can name an item by its title alone.
LibraryItem item(std::string kind, std::string title, std::optional<std::string> url = std::nullopt) {
  LibraryItem i;
  i.kind = std::move(kind);
  i.key = i.title = std::move(title);
  i.url = std::move(url);
  return i;
}

TEST(LibraryScopes, KnownWordsInOrderElseAgentAndWorkspace) {
  // The unknown word is dropped and the rest keep the order given. The default pair appears only
  // when no known word is left, as in the next two cases.
  EXPECT_EQ(library::parse_scopes({"space", "galaxy", "agent"}), (std::vector<LibraryScope>{LibraryScope::Space, LibraryScope::Agent}));
  EXPECT_EQ(library::parse_scopes({}), (std::vector<LibraryScope>{LibraryScope::Agent, LibraryScope::Workspace}));
  EXPECT_EQ(library::parse_scopes({"x"}), (std::vector<LibraryScope>{LibraryScope::Agent, LibraryScope::Workspace}));
  // Repeated scopes are kept, not merged.
  EXPECT_EQ(library::parse_scopes({"space", "space"}).size(), 2u);
  EXPECT_EQ(library::scope_label(LibraryScope::Worktree), "This worktree");
}

TEST(LibraryMatch, TermsAnywhereInTheHaystackAnyCase) {
  std::vector<LibraryItem> items = {item("link", "Login form", "https://Docs.Example.com/x"), item("commit", "Fix tests"),
                                    item("document", "Notes")};
  // match_items yields pointers, so the titles are copied out to compare by value.
  auto titles = [&](std::string_view q) {
    std::vector<std::string> out;
    for (const auto* i : library::match_items(items, q)) out.push_back(i->title);
    return out;
  };
  EXPECT_EQ(titles("log"), std::vector<std::string>{"Login form"});
  // The second term is found in the address, whose capitals do not matter either.
  EXPECT_EQ(titles("  LOG   docs.example "), std::vector<std::string>{"Login form"});  // two terms, both needed
  EXPECT_TRUE(titles("log fix").empty());
  EXPECT_EQ(titles("commit"), std::vector<std::string>{"Fix tests"});  // the kind is searched
  // A query of blanks holds no terms, so nothing is filtered out.
  EXPECT_EQ(titles(" \t ").size(), 3u);
  EXPECT_EQ(titles("ÉCOLE").size(), 0u);
}

TEST(LibraryRow, PullNumbers) {
  struct Case {
    const char* url;
    std::optional<std::uint32_t> want;
  };
  // The number must end at the end of the address or at '/', '?' or '#', so "123abc" gives
  // nothing. 4294967295 is the largest 32-bit value; one more gives nothing instead of wrapping
  // round to 0.
  const Case cases[] = {
      {"https://github.com/o/r/pull/123", 123},      {"https://github.com/o/r/pull/123#discussion", 123},
      {"https://github.com/o/r/pull/123/files", 123}, {"https://github.com/o/r/pull/123?w=1", 123},
      {"https://github.com/o/r/pull/123abc", {}},     {"https://github.com/o/r/pull/", {}},
      {"https://gitlab.com/o/r/-/merge_requests/45", 45}, {"https://github.com/o/r/pull/4294967296", {}},
      {"https://github.com/o/r/pull/4294967295", 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(library::pull_number_from_url(c.url), c.want) << c.url;
}

TEST(LibraryRow, ForgeLinkLabels) {
  // Only the host decides, in any case. GitHub must be the domain itself or a parent of it, so
  // "notgithub.com" does not count, while "gitlab" is accepted inside a longer name such as
  // "mygitlab".
  EXPECT_EQ(library::forge_link_label("https://GITHUB.COM/o/r/pull/1"), "Open on GitHub");
  EXPECT_EQ(library::forge_link_label("https://api.github.com/x"), "Open on GitHub");
  EXPECT_EQ(library::forge_link_label("https://notgithub.com/x"), "Open on the forge");
  EXPECT_EQ(library::forge_link_label("https://code.mygitlab.org/x"), "Open on GitLab");
  EXPECT_EQ(library::forge_link_label("github.com/o/r"), "Open on GitHub");  // no "://": read from the start
}

TEST(LibraryRow, DetailLinesAndHashes) {
  auto pr = item("pull-request", "Fix", "https://github.com/o/r/pull/123");
  pr.detail = "open";
  // The reference replaces the detail: "open" is not shown. A pull request is written with '#', a
  // merge request with '!'.
  EXPECT_EQ(library::detail_line(pr, std::nullopt), "#123");
  pr.url = "https://gitlab.example/o/r/-/merge_requests/45";
  EXPECT_EQ(library::detail_line(pr, std::nullopt), "!45");
  pr.detail.reset();
  EXPECT_EQ(library::detail_line(pr, std::nullopt), "");  // no detail, no reference
  auto branch = item("branch", "fix");
  // A branch takes its reference from the attached pull request, not from an address of its own.
  branch.pull_request = api::BranchPullRequest{7, "https://gitlab.com/o/r/-/merge_requests/7", "open", std::nullopt};
  EXPECT_EQ(library::detail_line(branch, std::nullopt), "!7");
  auto commit = item("commit", "c");
  commit.detail = "main";
  EXPECT_EQ(library::detail_line(commit, std::string("Fix login")), "main · Fix login");
  EXPECT_EQ(library::detail_line(item("link", "l"), std::string("Fix login")), "Fix login");
  // An empty conversation name counts as none, so no separator is left dangling.
  EXPECT_EQ(library::detail_line(item("link", "l"), std::string()), "");
  EXPECT_EQ(library::short_hash("0123456789abcdef0123456789abcdef01234567"), "0123456");
  EXPECT_EQ(library::short_hash("01234"), "01234");
  EXPECT_EQ(library::short_hash("012345é"), "012345é");  // the seventh byte starts a two-byte character
}

TEST(LibraryKeys, NumbersAndImageKeys) {
  // Whole numbers are written out in full, even where a usual conversion would turn to an
  // exponent, as for 1e21.
  EXPECT_EQ(library::plain_number(1700000000000.0), "1700000000000");
  EXPECT_EQ(library::plain_number(0.5), "0.5");
  EXPECT_EQ(library::plain_number(1e21), "1000000000000000000000");
  // The key contains NUL bytes, so its length is given: c, 1, NUL, k, NUL, 1, 2 make seven. "12"
  // is a separate literal because "\012" would be read as one octal escape.
  EXPECT_EQ(library::image_key("c1", "k", 12), std::string("c1\0k\0" "12", 7));
  // Not-a-number becomes 0, a value beyond the 64-bit range stops at its limit, and a fraction is
  // cut toward zero: -12.9 gives -12, where rounding down would give -13.
  EXPECT_EQ(library::millis(std::nan("")), 0);
  EXPECT_EQ(library::millis(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(library::millis(-12.9), -12);
}

TEST(LibraryGroups, TableOrderAndThePullRequestTitle) {
  std::vector<LibraryItem> items = {item("commit", "c"), item("pull-request", "a", "https://github.com/o/r/pull/1"),
                                    item("Commit", "capital"), item("pull-request", "b", "https://gitlab.com/o/r/-/merge_requests/2"),
                                    item("image", "i")};
  // Pull requests come first although a commit leads the input, since the table sets the order.
  // With both forges present the title names both kinds.
  auto groups = library::group_items(items, false);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].title, "Pull & merge requests");
  EXPECT_EQ(groups[1].kind, "image");
  EXPECT_EQ(groups[2].items.size(), 1u);  // "Commit" is no kind of the table
  EXPECT_EQ(library::group_items(items, true)[0].title, "Updates to review");
  EXPECT_EQ(library::group_items({items[3]}, false)[0].title, "Merge requests");
  // Index 3 is the GitLab entry; without it just the GitHub pull request is left, and the title
  // narrows to match.
  items.erase(items.begin() + 3);
  EXPECT_EQ(library::group_items(items, false)[0].title, "Pull requests");
}

TEST(ConversationTitles, LastWinsAndEmptyTitlesAreNamed) {
  api::ConversationSummary a, b, c, d;
  a.id = "x";
  a.title = "A";
  b.id = "x";
  b.title = "B";
  c.id = "y";
  d.id = "z";
  d.title = " ";
  auto map = library::conversation_title_map({a, b, c, d});
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["x"], "B");
  EXPECT_EQ(map["y"], "Untitled agent");
  EXPECT_EQ(map["z"], " ");
  EXPECT_TRUE(library::conversation_title_map({}).empty());
}

TEST(LibraryLinks, OnlyWebAndMailAddressesOpen) {
  // The scheme decides, whatever its case; file and script addresses are refused.
  EXPECT_TRUE(library::safe_link("https://example.com"));
  EXPECT_TRUE(library::safe_link("HTTP://example.com"));
  EXPECT_TRUE(library::safe_link("mailto:a@b.c"));
  EXPECT_FALSE(library::safe_link("file:///etc/passwd"));
  EXPECT_FALSE(library::safe_link("javascript:alert(1)"));
}

}  // namespace
