/*
 * Builds the branch picker's rows and the list of bases from the listing and the picker's inputs.
 * The source rows come from the local branches or from the chosen remote, each labelled by whether
 * a worktree holds the branch, and a search text then filters and orders them. Lookups return
 * pointers into the listing, so it must stay alive and unchanged while they are used.
 */
#include "state/pickers/branch_picker.h"

#include <algorithm>

#include "state/fuzzy.h"
#include "base/unicode_text.h"

namespace branch_picker {

namespace {

const api::LocalBranch* find_local(const api::BranchListing& listing, std::string_view name) {
  for (const auto& b : listing.local)
    if (b.name == name) return &b;
  return nullptr;
}

// Null also when the chosen remote is not in the listing. remote_shown still says true then, so
// visible_rows starts from no rows instead of falling back to the local branches.
const api::RemoteBranches* shown_remote(const Inputs& in) {
  if (!in.listing || !in.remote || !*in.remote) return nullptr;
  for (const auto& r : in.listing->remotes)
    if (r.name == **in.remote) return &r;
  return nullptr;
}

bool remote_shown(const Inputs& in) { return in.remote && in.remote->has_value(); }

}  // namespace

// Trailing slashes are removed first, since otherwise the last path part would be empty:
// "/work/app/fix/" gives "open in fix". Outside switch mode the current branch gets this folder
// label too.
std::optional<std::string> worktree_label(const api::BranchListing& listing, bool switch_mode, std::string_view name) {
  const api::LocalBranch* b = find_local(listing, name);
  if (!b || !b->checked_out_at) return std::nullopt;
  if (switch_mode && listing.current && *listing.current == name) return "current";
  std::string_view path = *b->checked_out_at;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path = path.substr(slash + 1);
  return "open in " + std::string(path);
}

std::vector<BranchRow> local_rows(const api::BranchListing& listing, bool switch_mode) {
  std::vector<BranchRow> out;
  for (const auto& b : listing.local) {
    BranchRow row{api::BranchSource(api::LocalBranchSource{b.name}), b.name, std::nullopt, false};
    if (auto label = worktree_label(listing, switch_mode, b.name)) {
      row.detail = std::move(label);
      row.checked_out = true;
    } else {
      row.detail = b.upstream;
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<BranchRow> remote_rows(const api::BranchListing& listing, const api::RemoteBranches& remote, bool switch_mode) {
  std::vector<BranchRow> out;
  for (const auto& name : remote.branches) {
    bool local = find_local(listing, name) != nullptr;
    // A remote branch that also exists locally is sent as the local one, and then takes that
    // branch's worktree label, so it cannot be chosen while checked out.
    BranchRow row{local ? api::BranchSource(api::LocalBranchSource{name}) : api::BranchSource(api::RemoteBranchSource{remote.name, name}),
                  name, std::nullopt, false};
    if (auto label = worktree_label(listing, switch_mode, name)) {
      row.detail = std::move(label);
      row.checked_out = true;
    } else if (local) {
      row.detail = "has a local branch";
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<BranchRow> visible_rows(const Inputs& in) {
  if (!in.listing) return {};
  std::vector<BranchRow> source;
  if (remote_shown(in)) {
    if (const auto* r = shown_remote(in)) source = remote_rows(*in.listing, *r, in.switch_mode);
  } else {
    source = local_rows(*in.listing, in.switch_mode);
  }
  std::string_view q = unicode_text::trim(in.query);
  // Without a search text the listing's order is kept and no Create row is added, as there is no
  // name to create.
  if (q.empty()) return source;
  struct Scored {
    float score;
    BranchRow row;
  };
  std::vector<Scored> kept;
  for (auto& row : source)
    if (auto s = fuzzy::score(q, row.name)) kept.push_back({*s, std::move(row)});
  // The stable sort keeps listing order for equal scores, and strong_order gives floats a total
  // order, which the sort requires.
  std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
    return std::strong_order(a.score, b.score) == std::strong_ordering::greater;
  });
  // Must run before the rows are moved out of `kept`. The local branches are checked as well
  // because they may be absent from a remote's rows. Names compare exactly, so "Fix" can still be
  // created beside "fix".
  bool exists = find_local(*in.listing, q) != nullptr ||
                std::any_of(kept.begin(), kept.end(), [&](const Scored& s) { return s.row.name == q; });
  std::vector<BranchRow> out;
  out.reserve(kept.size() + 1);
  for (auto& s : kept) out.push_back(std::move(s.row));
  if (!exists) out.push_back(BranchRow{std::nullopt, std::string(q), std::nullopt, false});
  return out;
}

// A result of 0 can also mean an empty list or a first row that is checked out, so the caller has
// to check the row itself.
std::size_t first_selectable_row(const std::vector<BranchRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].is_create() || !rows[i].checked_out) return i;
  return 0;
}

std::string default_base(const Inputs& in) {
  if (!in.listing) return "HEAD";
  return in.listing->default_base(shown_remote(in));
}

std::vector<std::string> base_candidates(const Inputs& in) {
  if (!in.listing) return {};
  std::vector<std::string> all{default_base(in)};
  if (in.listing->current) all.push_back(*in.listing->current);
  for (const auto& r : in.listing->remotes) all.push_back(r.name + "/" + r.default_branch.value_or("main"));
  for (const auto& b : in.listing->local) all.push_back(b.name);
  std::vector<std::string> out;
  // The first occurrence wins, which keeps the default base on top: a current branch "fix" is not
  // repeated when the local branches reach it.
  for (auto& name : all)
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  return out;
}

}  // namespace branch_picker
