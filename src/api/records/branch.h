#pragma once
// The git branches of a space, and the branch a switch or a new worktree starts from.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "json/value.h"
#include "result.h"

namespace api {

struct LocalBranch {
  std::string name;
  std::optional<std::string> checked_out_at;  // path of the worktree on this branch
  std::optional<std::string> upstream;

  static corvex::Result<LocalBranch> from_json(std::string_view text);
  bool operator==(const LocalBranch&) const = default;
};
JSON_TYPE(LocalBranch);

struct RemoteBranches {
  std::string name;
  std::optional<std::string> default_branch;  // without the remote's name
  std::vector<std::string> branches;

  static corvex::Result<RemoteBranches> from_json(std::string_view text);
  bool operator==(const RemoteBranches&) const = default;
};
JSON_TYPE(RemoteBranches);

struct BranchListing {
  std::optional<std::string> current;
  std::vector<LocalBranch> local;
  std::vector<RemoteBranches> remotes;

  // The base of a new branch when the user picks none: the remote's name, a slash and its default
  // branch ("main" when it names none); with no remote, the current branch, else "HEAD".
  std::string default_base(const RemoteBranches* remote) const;

  static corvex::Result<BranchListing> from_json(std::string_view text);
  bool operator==(const BranchListing&) const = default;
};
JSON_TYPE(BranchListing);

struct LocalBranchSource {
  std::string branch;
  bool operator==(const LocalBranchSource&) const = default;
};
struct RemoteBranchSource {
  std::string remote;
  std::string branch;
  bool operator==(const RemoteBranchSource&) const = default;
};
struct NewBranchSource {
  std::string branch;
  std::string base;  // a branch or revision name
  bool operator==(const NewBranchSource&) const = default;
};
JSON_TYPE(LocalBranchSource);
JSON_TYPE(RemoteBranchSource);
JSON_TYPE(NewBranchSource);

// The branch to switch a space to or to start a worktree from; written, never read.
struct BranchSource : std::variant<LocalBranchSource, RemoteBranchSource, NewBranchSource> {
  using variant::variant;

  // An object with "kind" first, then the variant's keys.
  json::Value to_value() const;
};
JSON_TYPE(BranchSource);

}  // namespace api
