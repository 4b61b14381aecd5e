#pragma once
// Records of other subsystems that the space and agent records carry.

#include <optional>
#include <string>
#include <string_view>

#include "api/records/optimization.h"
#include "json/fwd.h"

namespace api {

// placeholder until SpaceKind lands
// What a space is.
enum class SpaceKind { Brain, Folder, Worktree };
JSON_TYPE(SpaceKind);

std::string_view wire_name(SpaceKind kind);


}  // namespace api
