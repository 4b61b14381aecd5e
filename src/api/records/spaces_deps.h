#pragma once
// Records of other subsystems that the space and agent records carry.

#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"

namespace api {

// placeholder until SpaceKind lands
// What a space is.
enum class SpaceKind { Brain, Folder, Worktree };
JSON_TYPE(SpaceKind);

std::string_view wire_name(SpaceKind kind);

// placeholder until LaunchOptimizations lands
// The optimisations an agent was launched with.
struct LaunchOptimizations {
  bool memory = false;
  std::optional<std::string> rtk;
  std::optional<std::string> caveman;
  std::optional<bool> corvex_first;

  bool operator==(const LaunchOptimizations&) const = default;
};
JSON_TYPE(LaunchOptimizations);

}  // namespace api
