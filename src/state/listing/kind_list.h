#pragma once
// The listing page's other lists, made off the main thread as the agents list is: the pull
// requests' rows (per push) and their order (per filter or sort change), and the conversations'
// and documents' items in the order shown. Plain values the main thread swaps in whole.
//
//   KindListResult r = derive_kind_list(input);  // on the background executor
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/listing/agent_list.h"
#include "state/listing/filters.h"
#include "state/listing/records.h"
#include "state/listing/rows.h"
#include "state/listing/sort.h"

namespace listing {

// A push's pull rows, newest first, and what the chips offer from them.
struct PullList {
  std::vector<PullRow> rows;
  std::vector<FilterOption> repository_options;  // space id, repository label; first row of a space wins
  std::vector<std::string> author_options;
  bool any_mine = false;  // a listed pull request is the user's or asks for their review
  std::vector<std::string> avatar_urls;  // the authors' pictures, each once, group by group
  // The rows' search texts end to end, and where each ends: a keystroke reads these.
  std::string search;
  std::vector<std::size_t> search_end;
};
std::shared_ptr<const PullList> make_pull_list(const Feeds& feeds, bool workspaces_shown);

// The conversations' or documents' items in the order shown, with what their rows and the page's
// breadcrumb look up.
struct KindItems {
  std::vector<Item> items;
  std::size_t signature = 0;                             // of the items
  std::unordered_map<std::string, std::string> folders;  // documents: folder id to title
  // A documents page of one folder: the folder, and the folders above it, top down (indexes into
  // the documents).
  std::optional<std::size_t> folder;
  std::vector<std::size_t> folder_chain;
};

// A document's folder title ("Untitled" for an untitled one); empty at the root or when unknown.
std::string folder_text(const api::DocumentEntry& d, const std::unordered_map<std::string, std::string>& folders);

struct KindListInput {
  std::uint64_t seq = 0;
  ListingKind kind = ListingKind::Conversations;
  std::shared_ptr<const Feeds> feeds;
  std::optional<std::string> folder_id;
  SortState sort;
  bool workspace = false;  // the Workspace column is shown
  // Pull requests: the rows kept (null: made again from the records), those shown (rows equal to
  // them are kept as they are), and the page's filter (empty without a search field).
  std::shared_ptr<const PullList> pulls;
  std::shared_ptr<const PullList> previous_pulls;
  PullFilter filter;
  bool filtered = false;
};

struct KindListResult {
  std::uint64_t seq = 0;
  std::shared_ptr<const Feeds> feeds;
  std::shared_ptr<const PullList> pulls;
  std::shared_ptr<const std::vector<std::size_t>> pull_order;  // into pulls->rows, as drawn
  std::shared_ptr<const KindItems> items;
};

// Any thread: reads only what the input holds.
KindListResult derive_kind_list(const KindListInput& in);

}  // namespace listing
