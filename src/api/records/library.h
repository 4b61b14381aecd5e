#pragma once
// The library of one conversation: the pull requests, branches, commits, issues, links, images,
// artifacts and documents the hub gathered for it.

#include <optional>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "api/records/work_deps.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

struct LibraryItem {
  std::string kind;  // "pull-request", "branch", "commit", "issue", "link", "image", "artifact"; else a document
  std::string key;
  std::string title;
  std::optional<std::string> detail;
  std::optional<std::string> url;
  std::optional<std::string> path;
  std::optional<std::string> status;
  std::optional<bool> changed;
  std::optional<BranchPullRequest> pull_request;
  std::optional<std::string> space_id;
  std::optional<std::string> conversation_id;
  std::string tool;
  double first_at = 0;  // milliseconds since the epoch
  double last_at = 0;

  static corvex::Result<LibraryItem> from_json(std::string_view text);
  bool operator==(const LibraryItem&) const = default;
};
JSON_TYPE(LibraryItem);

struct LibraryView {
  std::vector<std::string> scopes;
  std::string scope;
  std::vector<LibraryItem> items;
  std::map<std::string, std::string> places;  // stored unchanged; a repeated key keeps the later value

  static corvex::Result<LibraryView> from_json(std::string_view text);
  bool operator==(const LibraryView&) const = default;
};
JSON_TYPE(LibraryView);

}  // namespace api
