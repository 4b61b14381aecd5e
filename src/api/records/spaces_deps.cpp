#include "api/records/spaces_deps.h"

#include "json/record.h"

namespace api {

namespace {

const json::Enum<SpaceKind>& space_kinds() {
  static const json::Enum<SpaceKind> t(
      "SpaceKind",
      {{"brain", SpaceKind::Brain}, {"folder", SpaceKind::Folder}, {"worktree", SpaceKind::Worktree}});
  return t;
}

}  // namespace

JSON_TYPE(SpaceKind) { return space_kinds(); }

std::string_view wire_name(SpaceKind kind) { return space_kinds().name_of(kind); }


}  // namespace api
