#pragma once
// What a stop of the running section stops: plain values, so the pages that ask for a stop
// name it without the section's view.
#include <cstdint>
#include <string>
#include <variant>

namespace sidebar::running {

struct ProcessStop {
  std::string label;
  std::uint32_t pid = 0;
  bool operator==(const ProcessStop&) const = default;
};
struct BuildStop {
  std::string label;
  std::uint32_t pid = 0;
  std::uint32_t processes = 0;
  bool queued = false;
  // The build's own id: "queue:{command}" for one the heavy queue started. A queued build has no
  // process yet (pid 0, shared by every waiting build), so only this id tells it apart.
  std::string id = {};
  bool operator==(const BuildStop&) const = default;
};
struct ContainerAction {
  std::string id;
  std::string name;
  std::string action;  // "stop", "start" or "restart"
  bool operator==(const ContainerAction&) const = default;
};
using StopTarget = std::variant<ProcessStop, BuildStop, ContainerAction>;

}  // namespace sidebar::running
