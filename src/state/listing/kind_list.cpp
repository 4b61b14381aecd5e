/*
 * Turns one Feeds snapshot into the lists a listing page draws, without changing the snapshot.
 * derive_kind_list branches on the kind: pull requests become rows plus a separate index order,
 * while conversations and documents become items that are first made in a default order and then
 * sorted if asked. Items and orders hold positions, not records, so a result is only meaningful
 * beside the feeds and rows returned with it.
 */
#include "state/listing/kind_list.h"

#include <unordered_set>

namespace listing {

namespace {

// Resolves a space to its workspace id and name in two lookups. A space without a workspace and a
// workspace without a known name both give none, so callers never get an id alone.
std::optional<std::pair<std::string, std::string>> workspace_of(const Feeds& feeds, const std::string& space) {
  if (!feeds.workspace_names) return std::nullopt;
  auto w = feeds.workspace_of_space.find(space);
  if (w == feeds.workspace_of_space.end()) return std::nullopt;
  auto n = feeds.workspace_names->find(w->second);
  if (n == feeds.workspace_names->end()) return std::nullopt;
  return std::pair{w->second, n->second};
}

// Rows sorted by the page's sort, each by its own values.
template <class Values>
void sort_items(std::vector<Item>& items, SortState sort, Values values) {
  // With no direction the items keep the order they came in, which for conversations is newest
  // first.
  if (sort.direction == SortDirection::None) return;
  // The values are worked out once per item and indexed by the item's old position. The items must
  // therefore stay in place until the whole order is known; only then are they moved out.
  std::vector<std::vector<SortValue>> v;
  v.reserve(items.size());
  for (const auto& i : items) v.push_back(values(i));
  auto order = sorted_indexes(items.size(), sort, [&](std::size_t i) -> const std::vector<SortValue>& { return v[i]; });
  std::vector<Item> out;
  out.reserve(items.size());
  for (std::size_t i : order) out.push_back(std::move(items[i]));
  items = std::move(out);
}

// The slots are positional, so each branch pushes exactly one value, SortEmpty when there is
// nothing to compare. The workspace slot shifts those after it: last activity is slot 7 without it
// and 8 with it.
std::vector<SortValue> conversation_sort(const Feeds& feeds, const api::ConversationSummary& c, bool workspace) {
  auto place = find_with_root(feeds.spaces, c.space_id);
  std::vector<SortValue> v;
  v.emplace_back(status_rank(c));
  v.emplace_back(SortEmpty{});
  v.emplace_back(text_value(display_title(c)));
  if (workspace) {
    // The workspace and the space label come from the root space, the branch from the place
    // itself, so a worktree's conversations sort with those of its root.
    auto w = place ? workspace_of(feeds, place->root->id) : std::nullopt;
    v.emplace_back(w ? text_value(w->second) : SortValue(SortEmpty{}));
  }
  v.emplace_back(place ? text_value(space_label(*place->root)) : SortValue(SortEmpty{}));
  v.emplace_back(place && place->branch ? text_value(*place->branch) : SortValue(SortEmpty{}));
  v.emplace_back(text_value(last_action_text(c)));
  std::size_t done = 0;
  for (const auto& s : c.steps) done += s.done ? 1 : 0;
  // Two of three steps done gives the pair (2, 3). No steps gives empty rather than (0, 0).
  v.emplace_back(c.steps.empty() ? SortValue(SortEmpty{}) : SortValue(SortPair{double(done), double(c.steps.size())}));
  v.emplace_back(static_cast<double>(c.last_activity_at));
  return v;
}

// Same slot rule as conversation_sort: the creation time is slot 3, or 4 when the workspace slot
// is present.
std::vector<SortValue> document_sort(const Feeds& feeds, const api::DocumentEntry& d,
                                     const std::unordered_map<std::string, std::string>& folders, bool workspace) {
  std::vector<SortValue> v;
  v.emplace_back(SortEmpty{});
  v.emplace_back(SortValue(d.title.empty() ? std::string("Untitled") : d.title));
  v.emplace_back(text_value(folder_text(d, folders)));
  if (workspace) {
    auto n = feeds.workspace_names->find(d.workspace_id);
    v.emplace_back(n != feeds.workspace_names->end() ? text_value(n->second) : SortValue(SortEmpty{}));
  }
  v.emplace_back(static_cast<double>(d.created_at));
  v.emplace_back(static_cast<double>(d.updated_at));
  return v;
}

std::shared_ptr<const KindItems> conversation_items(const KindListInput& in) {
  const Feeds& feeds = *in.feeds;
  auto out = std::make_shared<KindItems>();
  // The views point at ids owned by the feeds, which the input keeps alive. Conversations whose
  // space is not in this set are left out.
  std::unordered_set<std::string_view> spaces;  // with the worktree spaces under them
  for (const auto& s : feeds.spaces)
    for (const auto* d : s.descendants()) spaces.insert(d->id);
  // Newest first, sorted by keys held beside the indexes: the records are large and far apart.
  std::vector<std::pair<std::int64_t, std::size_t>> keyed;
  keyed.reserve(feeds.conversations.size());
  for (std::size_t i = 0; i < feeds.conversations.size(); ++i)
    if (spaces.count(feeds.conversations[i].space_id)) keyed.emplace_back(feeds.conversations[i].last_activity_at, i);
  sort_newest_first(keyed, [](const auto& k) { return k.first; });
  out->items.reserve(keyed.size());
  // The item keeps the conversation's index in the feeds, not its place in the sorted list.
  for (const auto& k : keyed) out->items.push_back(item_of(Source::Live, k.second));
  sort_items(out->items, in.sort, [&](const Item& i) { return conversation_sort(feeds, feeds.conversations[i.index], in.workspace); });
  out->signature = items_signature(out->items);
  return out;
}

std::shared_ptr<const KindItems> document_items(const KindListInput& in) {
  const auto& documents = in.feeds->documents;
  auto out = std::make_shared<KindItems>();
  // This call also fills the folder titles, which document_sort reads later, so it has to come
  // before the sort.
  const auto listed = listed_document_positions(documents, in.folder_id, &out->folders);
  out->items.reserve(listed.size());
  // Unsorted, the signature is taken as the items are made: tens of thousands of them are read
  // back from memory, not from the cache.
  std::size_t signature = listed.size();
  for (std::size_t i : listed) signature = items_signature_add(signature, out->items.emplace_back(item_of(Source::Document, i)));
  out->signature = signature;
  if (in.sort.direction != SortDirection::None) {
    sort_items(out->items, in.sort, [&](const Item& i) { return document_sort(*in.feeds, documents[i.index], out->folders, in.workspace); });
    // The running signature was folded in the unsorted order, so it is taken again after the move.
    out->signature = items_signature(out->items);
  }
  if (in.folder_id) {
    // The last of equal ids wins, as the breadcrumb has always found it.
    auto find = [&](const std::string& id) -> std::optional<std::size_t> {
      std::optional<std::size_t> at;
      for (std::size_t i = 0; i < documents.size(); ++i)
        if (documents[i].id == id) at = i;
      return at;
    };
    out->folder = find(*in.folder_id);
    if (out->folder) {
      std::optional<std::string> parent = documents[*out->folder].parent_id;
      // Parent links are data and may form a loop, such as A under B under A. The guard ends the
      // walk after at most one step more than there are documents.
      for (std::size_t guard = 0; parent && guard <= documents.size(); ++guard) {
        auto up = find(*parent);
        if (!up) break;
        // The walk goes upwards, so inserting at the front gives top down order: for a folder C in
        // B in A the chain is A, B. The folder itself is not in it.
        out->folder_chain.insert(out->folder_chain.begin(), *up);
        parent = documents[*up].parent_id;
      }
    }
  }
  return out;
}

}  // namespace

std::string folder_text(const api::DocumentEntry& d, const std::unordered_map<std::string, std::string>& folders) {
  if (!d.parent_id) return {};
  auto f = folders.find(*d.parent_id);
  if (f == folders.end()) return {};
  return f->second.empty() ? std::string("Untitled") : f->second;
}

std::shared_ptr<const PullList> make_pull_list(const Feeds& feeds, bool workspaces_shown) {
  auto out = std::make_shared<PullList>();
  std::unordered_map<std::string, std::string> labels;
  // A space with a repository is labelled by the repository's name, any other by its own.
  for (const auto& s : feeds.spaces) labels[s.id] = s.git ? s.git->repo_name : s.name;
  auto workspace = [&feeds](const std::string& space) { return workspace_of(feeds, space); };
  out->rows = build_pull_rows(feeds.pull_request_groups, labels, workspace, workspaces_shown);
  std::unordered_set<std::string_view> seen_avatar;
  for (const auto& g : feeds.pull_request_groups)
    for (const auto& pr : g.pull_requests) {
      out->any_mine = out->any_mine || pr.mine || pr.review_requested;
      if (pr.author_avatar_url && seen_avatar.insert(*pr.author_avatar_url).second) out->avatar_urls.push_back(*pr.author_avatar_url);
    }
  // These views point into the finished rows, so the rows must not change while the sets are in
  // use.
  std::unordered_set<std::string_view> seen_repo, seen_author;
  out->search_end.reserve(out->rows.size());
  for (const auto& r : out->rows) {
    out->search += r.search_text;
    // Row i's text runs from the previous end, or 0 for the first row, to its own end. Texts "ab"
    // and "cde" give "abcde" with ends 2 and 5.
    out->search_end.push_back(out->search.size());
    if (seen_repo.insert(r.space_id).second) out->repository_options.push_back({r.space_id, r.repository});
    if (r.author && seen_author.insert(*r.author).second) out->author_options.push_back(*r.author);
  }
  return out;
}

KindListResult derive_kind_list(const KindListInput& in) {
  KindListResult out;
  out.seq = in.seq;
  out.feeds = in.feeds;
  switch (in.kind) {
    case ListingKind::PullRequests: {
      // Rows passed in are used as they are, so a filter or sort change only computes a new order.
      out.pulls = in.pulls;
      if (!out.pulls) {
        auto made = make_pull_list(*in.feeds, in.workspace);
        // Rows equal to those shown keep them, with their options.
        out.pulls = in.previous_pulls && in.previous_pulls->rows == made->rows ? in.previous_pulls : std::move(made);
      }
      const PullList& p = *out.pulls;
      // When the page is not filtered, a default filter is used whatever in.filter holds.
      PullFilter eff = in.filtered ? effective_pull_filter(in.filter, p.repository_options, p.author_options, p.any_mine) : PullFilter{};
      // The order indexes exactly these rows, so both must be swapped in together.
      out.pull_order = std::make_shared<const std::vector<std::size_t>>(order_pull_rows(p.rows, eff, in.sort, p.search, p.search_end));
      break;
    }
    case ListingKind::Conversations: out.items = conversation_items(in); break;
    case ListingKind::Documents: out.items = document_items(in); break;
    // These kinds come back with only seq and feeds set; the list pointers stay null.
    case ListingKind::Agents:
    case ListingKind::Processes: break;
  }
  return out;
}

}  // namespace listing
