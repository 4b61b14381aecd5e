#pragma once
// The library of an agent's work as the context panel and its search see it: scopes, matching,
// the texts of a row, the groups by kind, and the keys of item images. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/library.h"

namespace library {

enum class LibraryScope : std::uint8_t { Agent, Worktree, Space, Workspace };

std::string_view scope_word(LibraryScope scope);
// "This agent", "This worktree", "This space", "This workspace".
std::string_view scope_label(LibraryScope scope);
std::optional<LibraryScope> scope_from_word(std::string_view word);
// Known words in order (repeats kept); Agent then Workspace when none is known.
std::vector<LibraryScope> parse_scopes(const std::vector<std::string>& words);

// Every white-space-separated term, lower-cased, occurs in the item's title, detail, url, path or
// kind; in the order of `items`.
std::vector<const api::LibraryItem*> match_items(const std::vector<api::LibraryItem>& items, std::string_view query);

// The number after "/pull/" (else "/-/merge_requests/"), ended by the URL's end, "#", "/" or "?".
std::optional<std::uint32_t> pull_number_from_url(std::string_view url);
// "Open on GitHub", "Open on GitLab" or "Open on the forge", by the URL's host.
std::string forge_link_label(std::string_view url);
// The row's second line: a request reference or a commit's detail, then the label, joined by " · ".
std::string detail_line(const api::LibraryItem& item, const std::optional<std::string>& label);
// A commit's key cut to seven bytes when that ends on a character boundary.
std::string short_hash(std::string_view key);
// `lastAt` as whole milliseconds: truncated, NaN 0, saturating.
std::int64_t millis(double at);
// The fewest decimal digits that read back as `at`, never with an exponent.
std::string plain_number(double at);
// Conversation, NUL, item key, NUL, `lastAt`.
std::string image_key(std::string_view conversation, std::string_view item_key, double last_at);

struct ItemGroup {
  std::string kind;
  std::string title;
  std::vector<const api::LibraryItem*> items;
};
// Whether the panel lists items of this kind: a kind of the fixed table of groups.
bool listed_kind(std::string_view kind);
// One group per kind of the fixed table that has items, in the table's order; other kinds are left
// out. The pull request group's title follows the forges of its items and the studio mode.
std::vector<ItemGroup> group_items(const std::vector<api::LibraryItem>& items, bool studio);
// Each item's path with its conversation, for items that have both.
std::unordered_map<std::string, std::string> file_owners(const std::vector<const api::LibraryItem*>& items);

// Conversation id to the title the panel names it by ("Untitled agent" for an empty one); the
// last record of an id wins.
std::unordered_map<std::string, std::string> conversation_title_map(std::vector<api::ConversationSummary> list);

// Links from agents' work open in the browser only when they are web or mail addresses.
bool safe_link(std::string_view url);

}  // namespace library
