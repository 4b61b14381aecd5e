#pragma once
// What the branch picker lists: the branch rows of the shown source for the search text, with a
// last row that creates a new branch; the first row that can be chosen; the bases a new branch
// can start from. Recomputed from the picker's state whenever needed; nothing here is stored.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/branch.h"

namespace branch_picker {

struct BranchRow {
  std::optional<api::BranchSource> source;  // what choosing the row sends; none: the Create row
  std::string name;                         // the branch, or the new branch's name
  std::optional<std::string> detail;        // a worktree label, an upstream, "has a local branch"
  bool checked_out = false;                 // checked out in some worktree: cannot be chosen

  bool is_create() const { return !source; }
  bool operator==(const BranchRow&) const = default;
};

// The picker's state the rows depend on.
struct Inputs {
  const api::BranchListing* listing = nullptr;  // null while not loaded
  std::string_view query;
  const std::optional<std::string>* remote = nullptr;  // the shown remote; null or none: local
  bool switch_mode = false;
};

// "current" for the current branch in switch mode; else "open in {folder}" for a branch some
// worktree has checked out; none for the others.
std::optional<std::string> worktree_label(const api::BranchListing& listing, bool switch_mode, std::string_view name);
std::vector<BranchRow> local_rows(const api::BranchListing& listing, bool switch_mode);
std::vector<BranchRow> remote_rows(const api::BranchListing& listing, const api::RemoteBranches& remote, bool switch_mode);

// The source rows, fuzzy-filtered and ordered by score for a search text, then a Create row for
// a name no local branch and no kept row has.
std::vector<BranchRow> visible_rows(const Inputs& in);
// The first Create row or row that is not checked out; 0 when there is none.
std::size_t first_selectable_row(const std::vector<BranchRow>& rows);
// The shown remote's default branch, else the current branch, else "HEAD".
std::string default_base(const Inputs& in);
// The default base, the current branch, each remote's default branch, every local branch;
// each once.
std::vector<std::string> base_candidates(const Inputs& in);

}  // namespace branch_picker
