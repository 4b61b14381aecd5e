/*
 * Maps the branch listing, and the choice of a branch source, to and from JSON, and picks a
 * default base for a new branch. A listing nests local branches and remotes, each with its own
 * table. A source is one of three variants, told apart by its "kind" key.
 */
#include "api/records/branch.h"

#include "api/records/read.h"

namespace api {

// In the array form every element must stand, null standing for none.
JSON_TYPE(LocalBranch) {
  using B = LocalBranch;
  static const auto r = json::Record<B>("LocalBranch")
                            .required("name", &B::name)
                            .optional("checkedOutAt", &B::checked_out_at)
                            .optional("upstream", &B::upstream);
  return r;
}

JSON_TYPE(RemoteBranches) {
  using R = RemoteBranches;
  // The list of branches must be present, though the default branch may be unknown; default_base
  // then fills in "main".
  static const auto r = json::Record<R>("RemoteBranches")
                            .required("name", &R::name)
                            .optional("defaultBranch", &R::default_branch)
                            .required("branches", &R::branches);
  return r;
}

JSON_TYPE(BranchListing) {
  using L = BranchListing;
  // An unset current is a valid listing, not an error.
  static const auto r = json::Record<L>("BranchListing")
                            .optional("current", &L::current)
                            .required("local", &L::local)
                            .required("remotes", &L::remotes);
  return r;
}

JSON_TYPE(LocalBranchSource) {
  // variant() builds a table for use inside the BranchSource union, which supplies the "kind" key,
  // so the key is not listed here.
  static const auto r =
      json::Record<LocalBranchSource>::variant("BranchSource::Local").required("branch", &LocalBranchSource::branch);
  return r;
}
JSON_TYPE(RemoteBranchSource) {
  using R = RemoteBranchSource;
  static const auto r =
      json::Record<R>::variant("BranchSource::Remote").required("remote", &R::remote).required("branch", &R::branch);
  return r;
}
JSON_TYPE(NewBranchSource) {
  using N = NewBranchSource;
  // The base is required, so a new branch always states what it starts from.
  static const auto r =
      json::Record<N>::variant("BranchSource::New").required("branch", &N::branch).required("base", &N::base);
  return r;
}
JSON_TYPE(BranchSource) {
  // The value of "kind" selects the table: {"kind":"remote","remote":"origin","branch":"dev"}
  // becomes a RemoteBranchSource. These words are the wire format, so the C++ types can be renamed
  // but the words cannot.
  static const auto u = json::Union<BranchSource>("BranchSource", "kind")
                            .variant<LocalBranchSource>("local")
                            .variant<RemoteBranchSource>("remote")
                            .variant<NewBranchSource>("new");
  return u;
}

// Goes through the union's table, so the result carries "kind" along with the fields of the
// variant held.
json::Value BranchSource::to_value() const { return json::to_value(*this); }

// A null remote means a local base. Remote "origin" with default branch "trunk" gives
// "origin/trunk", and "origin/main" when the default is unset. Without a remote the result is the
// current branch, or "HEAD" when none is named.
std::string BranchListing::default_base(const RemoteBranches* remote) const {
  if (remote) return remote->name + "/" + remote->default_branch.value_or("main");
  return current.value_or("HEAD");
}

corvex::Result<LocalBranch> LocalBranch::from_json(std::string_view t) { return records::read_text<LocalBranch>(t); }
corvex::Result<RemoteBranches> RemoteBranches::from_json(std::string_view t) { return records::read_text<RemoteBranches>(t); }
corvex::Result<BranchListing> BranchListing::from_json(std::string_view t) { return records::read_text<BranchListing>(t); }

}  // namespace api
